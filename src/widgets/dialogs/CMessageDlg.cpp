#include "widgets/dialogs/CMessageDlg.h"

#include <QPixmap>
#include <QTextBoundaryFinder>
#include <vector>

#include "widgets/buttons/ZYRButton.h"
#include "widgets/controls/ZYRLabel.h"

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

namespace {

// Cuts one paragraph (text without line feeds) into lines of at most a line's width. A line that would overflow
// ends at the last place in it where the text may break (UAX #14: after a space or a hyphen in English, between any
// two ideographs in Chinese, never before a full-width comma) or before a space; only a word longer than a whole
// line is cut between characters. The spaces at a break belong to neither line.
void wrapParagraph(const QString& paragraph, QStringList& lines) {
  if (paragraph.isEmpty()) {
    lines << QString();
    return;
  }
  const qsizetype size = paragraph.size();
  std::vector<bool> breakBefore(size_t(size) + 1, false);
  QTextBoundaryFinder finder(QTextBoundaryFinder::Line, paragraph);
  for (qsizetype at = finder.toNextBoundary(); at > 0; at = finder.toNextBoundary()) breakBefore[size_t(at)] = true;
  for (qsizetype i = 0; i < size; ++i) {
    if (paragraph.at(i).isSpace()) breakBefore[size_t(i)] = true;
  }

  qsizetype start = 0;
  while (start < size) {
    // The character cut: the first end at which the line is full, a surrogate pair kept whole.
    qsizetype end = start;
    int units = 0;
    while (end < size && units < CMessageDlg::kLineWidthUnits) {
      units += CMessageDlg::displayWidth(paragraph.at(end));
      if (paragraph.at(end).isHighSurrogate() && end + 1 < size && paragraph.at(end + 1).isLowSurrogate()) {
        ++end;
        units += 1;
      }
      ++end;
    }
    if (end < size) {
      // A break inside leading spaces would leave the line empty.
      qsizetype firstText = start;
      while (firstText < end && paragraph.at(firstText).isSpace()) ++firstText;
      for (qsizetype at = end; at > firstText; --at) {
        if (breakBefore[size_t(at)]) {
          end = at;
          break;
        }
      }
    }
    QString line = paragraph.mid(start, end - start);
    const bool continued = end < size;
    if (continued) {
      while (!line.isEmpty() && line.back().isSpace()) line.chop(1);
    }
    lines << line;
    start = end;
    while (continued && start < size && paragraph.at(start).isSpace()) ++start;
  }
}

}  // namespace

QStringList CMessageDlg::wrapLines(const QString& text) {
  QString plain = text;
  plain.remove(QLatin1Char('\r'));
  QStringList lines;
  const QStringList paragraphs = plain.split(QLatin1Char('\n'));
  for (const QString& paragraph : paragraphs) wrapParagraph(paragraph, lines);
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
