#include "app/filter/HeaderFilterMenu.h"

#include <QMouseEvent>

HeaderFilterMenu::HeaderFilterMenu(int index, QWidget* parent) : ButtonMenu(parent), index_(index) {}

void HeaderFilterMenu::showEvent(QShowEvent* event) {
  ButtonMenu::showEvent(event);
  emit show(index_);
}

void HeaderFilterMenu::hideEvent(QHideEvent* event) {
  ButtonMenu::hideEvent(event);
  emit hide(index_);
}

void HeaderFilterMenu::mousePressEvent(QMouseEvent* event) {
  if (rect().contains(event->position().toPoint())) {
    event->accept();
    return;
  }
  ButtonMenu::mousePressEvent(event);
}
