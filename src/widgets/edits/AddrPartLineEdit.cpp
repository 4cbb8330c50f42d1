#include "widgets/edits/AddrPartLineEdit.h"

#include <QFocusEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QRegularExpression>
#include <QRegularExpressionValidator>

#include "widgets/edits/AddrPartsEdit.h"

AddrPartLineEdit::AddrPartLineEdit(QWidget* parent, int index, int maxLength, const QString& pattern, QChar separator)
    : QLineEdit(parent),
      index_(index),
      pattern_(pattern),
      separator_(separator),
      owner_(qobject_cast<AddrPartsEdit*>(parent)) {
  setMaxLength(maxLength);
  setFrame(false);
  setAlignment(Qt::AlignCenter);
  setValidator(new QRegularExpressionValidator(QRegularExpression(pattern), this));
  setStyleSheet("QLineEdit{border: none;}");
  connect(this, &QLineEdit::textEdited, this, &AddrPartLineEdit::text_edited);
  setContextMenuPolicy(Qt::NoContextMenu);
}

void AddrPartLineEdit::setNextPart(AddrPartLineEdit* next) { next_ = next; }

void AddrPartLineEdit::focusNextPartSelected(bool advanced) {
  if (next_ == nullptr) return;
  next_->setFocus();
  next_->selectAll();
  next_->advancedInto_ = advanced;
}

bool AddrPartLineEdit::takesSeparatorAsMove() {
  const bool justAdvanced = advancedInto_;
  advancedInto_ = false;
  return !justAdvanced && next_ != nullptr && !text().isEmpty();
}

void AddrPartLineEdit::keyPressEvent(QKeyEvent* event) {
  const bool isLast = owner_ == nullptr || index_ >= owner_->partCount() - 1;
  if (event->key() != Qt::Key_Period) advancedInto_ = false;
  switch (event->key()) {
    case Qt::Key_Period:
      if (takesSeparatorAsMove()) focusNextPartSelected(false);
      break;
    case Qt::Key_Backspace:
      if (owner_ != nullptr && index_ != 0 && text().isEmpty()) owner_->backspaceToPrevPart(index_);
      break;
    case Qt::Key_Left:
      if (owner_ != nullptr && index_ != 0 && cursorPosition() == 0) owner_->focusPrevPart(index_);
      break;
    case Qt::Key_Right:
      if (!isLast && cursorPosition() == text().size()) owner_->focusNextPart(index_);
      break;
    default:
      break;
  }
  // The key still reaches the field itself; the validator refuses the separator there.
  QLineEdit::keyPressEvent(event);
}

void AddrPartLineEdit::focusInEvent(QFocusEvent* event) {
  advancedInto_ = false;
  selectAll();
  QLineEdit::focusInEvent(event);
  // The click that gave the focus places the cursor after this, dropping the selection; its
  // release selects the part again, so that typing into a filled address replaces the part.
  selectOnRelease_ = event->reason() == Qt::MouseFocusReason;
}

void AddrPartLineEdit::mouseReleaseEvent(QMouseEvent* event) {
  QLineEdit::mouseReleaseEvent(event);
  // A drag that selected part of the text keeps its own selection.
  if (selectOnRelease_ && !hasSelectedText()) selectAll();
  selectOnRelease_ = false;
}

void AddrPartLineEdit::inputMethodEvent(QInputMethodEvent* event) {
  QLineEdit::inputMethodEvent(event);
  // An input method commits the separator as text rather than as a key press.
  if (event->commitString() == QString(separator_)) {
    if (takesSeparatorAsMove()) focusNextPartSelected(false);
  } else if (!event->commitString().isEmpty()) {
    advancedInto_ = false;
  }
}

void AddrPartLineEdit::text_edited(const QString& text) {
  if (completesPart(text)) focusNextPartSelected(true);
}
