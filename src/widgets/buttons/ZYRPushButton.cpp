#include "widgets/buttons/ZYRPushButton.h"

ZYRPushButton::ZYRPushButton(QWidget* parent) : ZYRButton(parent) {}

ZYRPushButton::ZYRPushButton(const QString& text, QWidget* parent) : ZYRButton(text, parent) {}
