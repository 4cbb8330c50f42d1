#include "widgets/dialogs/CAboutDlg.h"

#include "core/system/BuildInfo.h"
#include "widgets/ZYRButton.h"
#include "widgets/ZYRLabel.h"

namespace {

const char* const kLineSheet = "ZYRLabel{ font: 13px;color:#636a74;}";
const char* const kLogoSheet = "QLabel{ border-image: url(:/skin/Movanta.png);}";

constexpr int kLogoX = 40;
constexpr int kLogoY = 86;
constexpr int kLogoSize = 60;
constexpr int kLineX = 146;
constexpr int kLineY = 60;
constexpr int kLineHeight = 30;
constexpr int kLineRightMargin = 152;
constexpr int kButtonRight = 97;
constexpr int kButtonBottom = 43;

}  // namespace

CAboutDlg::CAboutDlg(QWidget* parent, Qt::WindowFlags flags)
    : FramelessDialog(languageText("IDCS_ABOUT_TOOL"), kDialogTitleFontPixels, QSize(kWidth, kHeight), parent, flags) {
  m_logoLabel = new QLabel(this);
  m_logoLabel->setObjectName(QStringLiteral("logoLabel"));
  m_logoLabel->setStyleSheet(QString::fromLatin1(kLogoSheet));

  const QString separator = QStringLiteral("%1 : %2");
  const QString texts[] = {
      separator.arg(languageText("IDCS_NAME"), languageText("IDCS_TOOL_NAME")),
      separator.arg(languageText("IDCS_VERSION"), zyr::programVersion()),
      separator.arg(languageText("IDCS_DATE"), zyr::buildDate()),
      languageText("IDCS_COPYRIGHT"),
  };
  for (int i = 0; i < int(m_lines.size()); ++i) {
    auto* line = new ZYRLabel(this);
    line->setObjectName(QStringLiteral("line%1").arg(i));
    line->setStyleSheet(QString::fromLatin1(kLineSheet));
    line->setTextFormat(Qt::PlainText);
    line->setText(texts[i]);
    m_lines[i] = line;
  }

  m_okButton = makeTextButton("IDCS_OK");
  m_okButton->setObjectName(QStringLiteral("okButton"));
  m_okButton->setDefault(true);

  connect(closeButton(), &QPushButton::clicked, this, &QWidget::close);
  connect(m_okButton, &QPushButton::clicked, this, &QWidget::close);
}

QStringList CAboutDlg::lineTexts() const {
  QStringList texts;
  for (const ZYRLabel* line : m_lines) texts << line->text();
  return texts;
}

void CAboutDlg::layoutContent(QSize size) {
  const int w = size.width();
  const int h = size.height();
  m_logoLabel->setGeometry(kLogoX, kLogoY, kLogoSize, kLogoSize);
  for (int i = 0; i < int(m_lines.size()); ++i) {
    m_lines[i]->setGeometry(kLineX, kLineY + kLineHeight * i, w - kLineRightMargin, kLineHeight);
  }
  m_okButton->setGeometry(w - kButtonRight, h - kButtonBottom, kButtonWidth, kButtonHeight);
}
