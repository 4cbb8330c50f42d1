#include "widgets/buttons/KeyboardButton.h"

KeyboardButton::KeyboardButton(QWidget* parent) : ZYRButton(parent) {}

KeyboardButton::KeyboardButton(const QString& text, QWidget* parent) : ZYRButton(text, parent) {}

void KeyboardButton::enterEvent(QEnterEvent* event) {
  ZYRButton::enterEvent(event);
  setCursor(Qt::PointingHandCursor);
}

void KeyboardButton::leaveEvent(QEvent* event) {
  ZYRButton::leaveEvent(event);
  setCursor(Qt::ArrowCursor);
}
