#include "widgets/dialogs/CMessageDlg.h"

#include <QPixmap>

#include "widgets/ZYRButton.h"
#include "widgets/ZYRLabel.h"

namespace {

const char* const kLineSheet = "font: 13px; border: 0px; background: transparent; color: #4b5058;";
const QChar kEllipsis(0x2026);

constexpr int kIconX = 25;
constexpr int kIconY = 82;
constexpr int kLineX = 79;
constexpr int kLineWidth = 270;
constexpr int kLineHeight = 20;
// The block of lines is centred on this y.
constexpr int kLinesCentreY = 103;
constexpr int kButtonRight = 97;
constexpr int kYesButtonRight = 197;
constexpr int kButtonBottom = 43;

int unitsOf(const QString& line) {
  int units = 0;
  for (QChar c : line) units += CMessageDlg::displayWidth(c);
  return units;
}

// Cuts the line so that it and the ellipsis stay within a line's width, then adds the ellipsis.
void elide(QString& line) {
  while (!line.isEmpty() && unitsOf(line) + 1 > CMessageDlg::kLineWidthUnits) {
    line.chop(1);
    if (!line.isEmpty() && line.back().isHighSurrogate()) line.chop(1);
  }
  line += kEllipsis;
}

}  // namespace

CMessageDlg::CMessageDlg(QWidget* parent, Qt::WindowFlags flags)
    : FramelessDialog(languageText("IDCS_WARNING"), kMessageTitleFontPixels, QSize(kWidth, kHeight), parent, flags) {
  iconLabel_ = new ZYRLabel(this);
  iconLabel_->setObjectName(QStringLiteral("iconLabel"));
  iconLabel_->setAlignment(Qt::AlignCenter);
  iconLabel_->setPixmap(QPixmap(QString::fromLatin1(kWarningIconPath)));

  for (int i = 0; i < kMaxLines; ++i) {
    auto* line = new ZYRLabel(this);
    line->setObjectName(QStringLiteral("line%1").arg(i));
    line->setStyleSheet(QString::fromLatin1(kLineSheet));
    line->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // Messages carry device and file texts; they are shown as they are, never as markup.
    line->setTextFormat(Qt::PlainText);
    lineLabels_[i] = line;
  }

  okButton_ = makeTextButton("IDCS_OK");
  okButton_->setObjectName(QStringLiteral("okButton"));
  yesButton_ = makeTextButton("IDCS_YES");
  yesButton_->setObjectName(QStringLiteral("yesButton"));
  noButton_ = makeTextButton("IDCS_NO");
  noButton_->setObjectName(QStringLiteral("noButton"));

  connect(closeButton(), &QPushButton::clicked, this, &QDialog::reject);
  connect(okButton_, &QPushButton::clicked, this, &QDialog::accept);
  connect(noButton_, &QPushButton::clicked, this, &QDialog::reject);
  connect(yesButton_, &QPushButton::clicked, this, &QDialog::accept);
}

int CMessageDlg::displayWidth(QChar c) {
  const char16_t u = c.unicode();
  const bool wide = (u >= 0x4E00 && u <= 0x9FA5) || u == 0xFF0C || u == 0x3002 || u == 0xFF01 || u == 0xFF1A;
  return wide ? 2 : 1;
}

QStringList CMessageDlg::wrapLines(const QString& text) {
  QStringList lines;
  QString current;
  int units = 0;
  // A line that just filled up already ended; a line feed right after it ends nothing more.
  bool justFilled = false;
  const qsizetype size = text.size();
  for (qsizetype i = 0; i < size; ++i) {
    const QChar c = text.at(i);
    if (c == QLatin1Char('\r')) continue;
    if (c == QLatin1Char('\n')) {
      if (!justFilled) {
        lines << current;
        current.clear();
        units = 0;
      }
      justFilled = false;
      continue;
    }
    current += c;
    units += displayWidth(c);
    if (c.isHighSurrogate() && i + 1 < size && text.at(i + 1).isLowSurrogate()) {
      current += text.at(++i);
      units += 1;
    }
    justFilled = units >= kLineWidthUnits;
    if (justFilled) {
      lines << current;
      current.clear();
      units = 0;
    }
  }
  if (!current.isEmpty()) lines << current;
  while (!lines.isEmpty() && lines.back().isEmpty()) lines.removeLast();
  if (lines.size() > kMaxLines) {
    lines.resize(kMaxLines);
    elide(lines.back());
  }
  return lines;
}

void CMessageDlg::setMessage(const QString& title, const QString& iconPath, const QString& text,
                             MessageButtons buttons) {
  const QStringList lines = wrapLines(text);
  lineCount_ = int(lines.size());
  for (int i = 0; i < kMaxLines; ++i) lineLabels_[i]->setText(i < lineCount_ ? lines[i] : QString());
  titleLabel()->setText(title);
  const QPixmap icon(iconPath);
  iconLabel_->setPixmap(
      icon.isNull() ? QPixmap() : icon.scaled(kIconSize, kIconSize, Qt::KeepAspectRatio, Qt::SmoothTransformation));
  questionMode_ = buttons == MessageButtons::YesNo;
  (questionMode_ ? yesButton_ : okButton_)->setDefault(true);
  layoutContent(size());
}

void CMessageDlg::showLines(int count) {
  for (int i = 0; i < kMaxLines; ++i) lineLabels_[i]->setVisible(i < count);
}

void CMessageDlg::layoutContent(QSize size) {
  const int w = size.width();
  const int h = size.height();
  iconLabel_->setGeometry(kIconX, kIconY, kIconSize, kIconSize);
  showLines(lineCount_);
  for (int i = 0; i < lineCount_; ++i) {
    lineLabels_[i]->setGeometry(kLineX, kLinesCentreY - 10 * lineCount_ + kLineHeight * i, kLineWidth, kLineHeight);
  }
  okButton_->setVisible(!questionMode_);
  yesButton_->setVisible(questionMode_);
  noButton_->setVisible(questionMode_);
  if (questionMode_) {
    yesButton_->setGeometry(w - kYesButtonRight, h - kButtonBottom, kButtonWidth, kButtonHeight);
    noButton_->setGeometry(w - kButtonRight, h - kButtonBottom, kButtonWidth, kButtonHeight);
  } else {
    okButton_->setGeometry(w - kButtonRight, h - kButtonBottom, kButtonWidth, kButtonHeight);
  }
}

int CMessageDlg::showMessage(QWidget* parent, const QString& title, const QString& iconPath, const QString& text,
                             MessageButtons buttons) {
  CMessageDlg dialog(parent);
  dialog.setMessage(title, iconPath, text, buttons);
  return dialog.exec();
}
