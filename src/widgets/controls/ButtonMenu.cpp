#include "widgets/controls/ButtonMenu.h"

ButtonMenu::ButtonMenu(QWidget* parent) : ZYRMenu(parent) {}
