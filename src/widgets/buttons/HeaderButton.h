#pragma once

#include "widgets/buttons/ZYRButton.h"

// The small filter button in a column header; its picture comes from the application style sheet.
class HeaderButton : public ZYRButton {
  Q_OBJECT

 public:
  explicit HeaderButton(QWidget* parent = nullptr);

  static constexpr int kWidth = 32;
  static constexpr int kHeight = 33;

 protected:
  void enterEvent(QEnterEvent* event) override;
};
