#include "widgets/edits/AddrPartLineEdit.h"

#include <QFocusEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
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

void AddrPartLineEdit::focusNextPartSelected() {
  if (next_ == nullptr) return;
  next_->setFocus();
  next_->selectAll();
}

void AddrPartLineEdit::keyPressEvent(QKeyEvent* event) {
  const bool isLast = owner_ == nullptr || index_ >= owner_->partCount() - 1;
  switch (event->key()) {
    case Qt::Key_Period:
      if (next_ != nullptr && !text().isEmpty()) focusNextPartSelected();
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
  selectAll();
  QLineEdit::focusInEvent(event);
}

void AddrPartLineEdit::inputMethodEvent(QInputMethodEvent* event) {
  QLineEdit::inputMethodEvent(event);
  // An input method commits the separator as text rather than as a key press.
  if (event->commitString() == QString(separator_) && next_ != nullptr && !text().isEmpty()) {
    focusNextPartSelected();
  }
}

void AddrPartLineEdit::text_edited(const QString& text) {
  if (completesPart(text)) focusNextPartSelected();
}
