#pragma once

#include "widgets/buttons/ZYRButton.h"

// A button that shows the pointing hand while the mouse is over it.
class KeyboardButton : public ZYRButton {
  Q_OBJECT

 public:
  explicit KeyboardButton(QWidget* parent = nullptr);
  explicit KeyboardButton(const QString& text, QWidget* parent = nullptr);

 protected:
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
};
