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
  m_iconLabel = new ZYRLabel(this);
  m_iconLabel->setObjectName(QStringLiteral("iconLabel"));
  m_iconLabel->setAlignment(Qt::AlignCenter);
  m_iconLabel->setPixmap(QPixmap(QString::fromLatin1(kWarningIconPath)));

  for (int i = 0; i < kMaxLines; ++i) {
    auto* line = new ZYRLabel(this);
    line->setObjectName(QStringLiteral("line%1").arg(i));
    line->setStyleSheet(QString::fromLatin1(kLineSheet));
    line->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // Messages carry device and file texts; they are shown as they are, never as markup.
    line->setTextFormat(Qt::PlainText);
    m_lineLabels[i] = line;
  }

  m_okButton = makeTextButton("IDCS_OK");
  m_okButton->setObjectName(QStringLiteral("okButton"));
  m_yesButton = makeTextButton("IDCS_YES");
  m_yesButton->setObjectName(QStringLiteral("yesButton"));
  m_noButton = makeTextButton("IDCS_NO");
  m_noButton->setObjectName(QStringLiteral("noButton"));

  connect(closeButton(), &QPushButton::clicked, this, &QDialog::reject);
  connect(m_okButton, &QPushButton::clicked, this, &QDialog::accept);
  connect(m_noButton, &QPushButton::clicked, this, &QDialog::reject);
  connect(m_yesButton, &QPushButton::clicked, this, &QDialog::accept);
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
  m_lineCount = int(lines.size());
  for (int i = 0; i < kMaxLines; ++i) m_lineLabels[i]->setText(i < m_lineCount ? lines[i] : QString());
  titleLabel()->setText(title);
  const QPixmap icon(iconPath);
  m_iconLabel->setPixmap(
      icon.isNull() ? QPixmap() : icon.scaled(kIconSize, kIconSize, Qt::KeepAspectRatio, Qt::SmoothTransformation));
  m_questionMode = buttons == MessageButtons::YesNo;
  (m_questionMode ? m_yesButton : m_okButton)->setDefault(true);
  layoutContent(size());
}

void CMessageDlg::showLines(int count) {
  for (int i = 0; i < kMaxLines; ++i) m_lineLabels[i]->setVisible(i < count);
}

void CMessageDlg::layoutContent(QSize size) {
  const int w = size.width();
  const int h = size.height();
  m_iconLabel->setGeometry(kIconX, kIconY, kIconSize, kIconSize);
  showLines(m_lineCount);
  for (int i = 0; i < m_lineCount; ++i) {
    m_lineLabels[i]->setGeometry(kLineX, kLinesCentreY - 10 * m_lineCount + kLineHeight * i, kLineWidth, kLineHeight);
  }
  m_okButton->setVisible(!m_questionMode);
  m_yesButton->setVisible(m_questionMode);
  m_noButton->setVisible(m_questionMode);
  if (m_questionMode) {
    m_yesButton->setGeometry(w - kYesButtonRight, h - kButtonBottom, kButtonWidth, kButtonHeight);
    m_noButton->setGeometry(w - kButtonRight, h - kButtonBottom, kButtonWidth, kButtonHeight);
  } else {
    m_okButton->setGeometry(w - kButtonRight, h - kButtonBottom, kButtonWidth, kButtonHeight);
  }
}

int CMessageDlg::showMessage(QWidget* parent, const QString& title, const QString& iconPath, const QString& text,
                             MessageButtons buttons) {
  CMessageDlg dialog(parent);
  dialog.setMessage(title, iconPath, text, buttons);
  return dialog.exec();
}
