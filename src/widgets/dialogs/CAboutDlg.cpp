#include "widgets/dialogs/CAboutDlg.h"

#include "core/system/BuildInfo.h"
#include "widgets/buttons/ZYRButton.h"
#include "widgets/controls/ZYRLabel.h"

namespace {

const char* const kLineSheet = "ZYRLabel{ font: 13px;color:#636a74;}";
const char* const kLogoSheet = "QLabel{ border-image: url(:/skin/Movanta.png);}";

constexpr int kLogoX = 40;
constexpr int kLogoY = 86;
constexpr int kLogoSize = 60;
// The lines start 20 pixels right of the logo and keep 10 pixels from the 6-pixel side border, so the copyright line
// fits in English; the four lines end 17 pixels above the OK button.
constexpr int kLineX = 120;
constexpr int kLineY = 56;
constexpr int kLineHeight = 26;
constexpr int kLineRightMargin = 16;
constexpr int kButtonRight = 97;
constexpr int kButtonBottom = 43;

}  // namespace

CAboutDlg::CAboutDlg(QWidget* parent, Qt::WindowFlags flags)
    : FramelessDialog(languageText("IDCS_ABOUT_TOOL"), kDialogTitleFontPixels, QSize(kWidth, kHeight), parent, flags) {
  logoLabel_ = new QLabel(this);
  logoLabel_->setObjectName(QStringLiteral("logoLabel"));
  logoLabel_->setStyleSheet(QString::fromLatin1(kLogoSheet));

  const QString separator = QStringLiteral("%1 : %2");
  const QString texts[] = {
      separator.arg(languageText("IDCS_NAME"), languageText("IDCS_TOOL_NAME")),
      separator.arg(languageText("IDCS_VERSION"), zyr::programVersion()),
      separator.arg(languageText("IDCS_DATE"), zyr::buildDate()),
      languageText("IDCS_COPYRIGHT"),
  };
  for (int i = 0; i < int(lines_.size()); ++i) {
    auto* line = new ZYRLabel(this);
    line->setObjectName(QStringLiteral("line%1").arg(i));
    line->setStyleSheet(QString::fromLatin1(kLineSheet));
    line->setTextFormat(Qt::PlainText);
    line->setText(texts[i]);
    lines_[i] = line;
  }

  okButton_ = makeTextButton("IDCS_OK");
  okButton_->setObjectName(QStringLiteral("okButton"));
  okButton_->setDefault(true);

  connect(closeButton(), &QPushButton::clicked, this, &QWidget::close);
  connect(okButton_, &QPushButton::clicked, this, &QWidget::close);
}

QStringList CAboutDlg::lineTexts() const {
  QStringList texts;
  for (const ZYRLabel* line : lines_) texts << line->text();
  return texts;
}

void CAboutDlg::layoutContent(QSize size) {
  const int w = size.width();
  const int h = size.height();
  logoLabel_->setGeometry(kLogoX, kLogoY, kLogoSize, kLogoSize);
  for (int i = 0; i < int(lines_.size()); ++i) {
    lines_[i]->setGeometry(kLineX, kLineY + kLineHeight * i, w - kLineX - kLineRightMargin, kLineHeight);
  }
  okButton_->setGeometry(w - kButtonRight, h - kButtonBottom, kButtonWidth, kButtonHeight);
}
