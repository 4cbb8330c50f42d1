#pragma once

#include "widgets/buttons/ZYRButton.h"

// A text push button with a selector of its own, for sheets that style text buttons apart from picture buttons.
class ZYRPushButton : public ZYRButton {
  Q_OBJECT

 public:
  explicit ZYRPushButton(QWidget* parent = nullptr);
  explicit ZYRPushButton(const QString& text, QWidget* parent = nullptr);
};
