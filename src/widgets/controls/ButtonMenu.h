#pragma once

#include "widgets/controls/ZYRMenu.h"

// Base of the menus that drop down from a header button (the column filters).
class ButtonMenu : public ZYRMenu {
  Q_OBJECT

 public:
  explicit ButtonMenu(QWidget* parent = nullptr);
};
