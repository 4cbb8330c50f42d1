#include "widgets/edits/AddrPartsEdit.h"

#include <QApplication>
#include <QEvent>
#include <QFocusEvent>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>
#include <QPen>
#include <QRegularExpression>
#include <QStringList>
#include <algorithm>

#include "widgets/edits/AddrPartLineEdit.h"

namespace {

bool matchesWhole(const QString& pattern, const QString& text) {
  return QRegularExpression(QRegularExpression::anchoredPattern(pattern)).match(text).hasMatch();
}

}  // namespace

AddrPartsEdit::AddrPartsEdit(QWidget* parent, QChar separator, const QString& wholePattern, const QString& zeroPart,
                             Looks looks)
    : QFrame(parent),
      separator_(separator),
      wholePattern_(wholePattern),
      zeroPart_(zeroPart),
      looks_(std::move(looks)) {
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(kSeparatorGap);
}

void AddrPartsEdit::attachParts(const std::vector<AddrPartLineEdit*>& parts) {
  parts_ = parts;
  for (AddrPartLineEdit* part : parts_) layout()->addWidget(part);
  for (size_t i = 0; i + 1 < parts_.size(); ++i) {
    setTabOrder(parts_[i], parts_[i + 1]);
    parts_[i]->setNextPart(parts_[i + 1]);
  }
  for (AddrPartLineEdit* part : parts_) {
    connect(part, &QLineEdit::textChanged, this, &AddrPartsEdit::slot_textchanged);
  }
  setStyleSheet(looks_.initial);
  if (!parts_.empty()) setFocusProxy(parts_.front());
  for (AddrPartLineEdit* part : parts_) part->installEventFilter(this);
}

AddrPartLineEdit* AddrPartsEdit::partAt(int index) const {
  if (index < 0 || index >= partCount()) return nullptr;
  return parts_[static_cast<size_t>(index)];
}

QString AddrPartsEdit::joinedText() const {
  QStringList texts;
  for (const AddrPartLineEdit* part : parts_) texts << part->text();
  return texts.join(separator_);
}

QString AddrPartsEdit::text() const {
  for (const AddrPartLineEdit* part : parts_) {
    if (!part->text().isEmpty()) return joinedText();
  }
  return QString();
}

bool AddrPartsEdit::setText(const QString& text) {
  if (!matchesWhole(wholePattern_, text)) {
    for (AddrPartLineEdit* part : parts_) part->setText(QString());
    return false;
  }
  // One field after the other: listeners see each intermediate joined text.
  const QStringList items = text.split(separator_);
  for (int i = 0; i < partCount() && i < items.size(); ++i) parts_[static_cast<size_t>(i)]->setText(items[i]);
  return true;
}

bool AddrPartsEdit::isComplete() const {
  // A program call on a field bypasses its validator, so every field is checked again here.
  for (const AddrPartLineEdit* part : parts_) {
    if (!matchesWhole(part->pattern(), part->text())) return false;
  }
  return !parts_.empty();
}

QString AddrPartsEdit::normalizedText() const {
  if (!isComplete()) return QString();
  QStringList texts;
  for (const AddrPartLineEdit* part : parts_) texts << normalizedPart(part->text());
  return texts.join(separator_);
}

bool AddrPartsEdit::zeroIfIncomplete() {
  bool anyEmpty = false;
  for (const AddrPartLineEdit* part : parts_) anyEmpty = anyEmpty || part->text().isEmpty();
  if (!anyEmpty) return false;
  for (AddrPartLineEdit* part : parts_) part->setText(zeroPart_);
  return true;
}

void AddrPartsEdit::setReadOnly(bool readOnly) {
  for (AddrPartLineEdit* part : parts_) part->setReadOnly(readOnly);
}

void AddrPartsEdit::backspaceToPrevPart(int index) {
  AddrPartLineEdit* prev = partAt(index - 1);
  if (prev == nullptr) return;
  QString text = prev->text();
  if (!text.isEmpty()) {
    text.chop(1);
    prev->setText(text);
  }
  prev->setFocus();
  prev->setCursorPosition(static_cast<int>(prev->text().size()));
}

void AddrPartsEdit::focusPrevPart(int index) {
  AddrPartLineEdit* prev = partAt(index - 1);
  if (prev == nullptr) return;
  prev->setFocus();
  prev->setCursorPosition(static_cast<int>(prev->text().size()));
}

void AddrPartsEdit::focusNextPart(int index) {
  AddrPartLineEdit* next = partAt(index + 1);
  if (next == nullptr) return;
  next->setFocus();
  next->setCursorPosition(0);
}

QPointF AddrPartsEdit::separatorPoint(int i) const {
  const AddrPartLineEdit* left = partAt(i - 1);
  const AddrPartLineEdit* right = partAt(i);
  if (left == nullptr || right == nullptr) return {};
  const qreal gapMiddle = (left->geometry().right() + 1 + right->geometry().left()) / 2.0;
  return QPointF(gapMiddle, separatorBaseline(height()));
}

bool AddrPartsEdit::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::FocusIn) {
    setStyleSheet(looks_.focused);
  } else if (event->type() == QEvent::FocusOut) {
    setStyleSheet(looks_.focusOut);
    // The new focus widget is already known while the old one loses it. Going to another part
    // is still editing; a dialog or another window coming up is no choice of the user's.
    const auto reason = static_cast<QFocusEvent*>(event)->reason();
    const QWidget* next = QApplication::focusWidget();
    const bool toOwnPart = next != nullptr && std::find(parts_.begin(), parts_.end(), next) != parts_.end();
    if (!toOwnPart && reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) emit editingFinished();
  }
  Q_UNUSED(watched);
  return false;  // the look follows the focus; the event itself goes on unchanged
}

void AddrPartsEdit::paintEvent(QPaintEvent* event) {
  {
    QPainter painter(this);
    painter.save();
    painter.setPen(QPen(QColor(0, 0, 0, 255), 2, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    // The glyph stands centred on its point, so that it keeps the same room to the part on either side.
    const QString glyph(separator_);
    const qreal halfWidth = QFontMetricsF(painter.font()).horizontalAdvance(glyph) / 2;
    for (int i = 1; i < partCount(); ++i) painter.drawText(separatorPoint(i) - QPointF(halfWidth, 0), glyph);
    painter.restore();
  }
  // The frame is drawn by its own painter, so ours has ended by now.
  QFrame::paintEvent(event);
}

void AddrPartsEdit::slot_textchanged(const QString&) {
  const QString joined = joinedText();
  emit textchanged(joined);
  emit textedited(joined);
}
