#include "widgets/ButtonMenu.h"

ButtonMenu::ButtonMenu(QWidget* parent) : ZYRMenu(parent) {}
