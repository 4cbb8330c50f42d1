/*
 * Applies the dark background through both the palette and a style sheet, whose class selector
 * keeps the rule off child widgets of other classes.
 */
#include "widgets/frames/ZYRScrollArea.h"

ZYRScrollArea::ZYRScrollArea(QWidget* parent) : QScrollArea(parent) {
  const QColor dark(20, 25, 30);
  QPalette palette = this->palette();
  palette.setColor(QPalette::Base, dark);
  palette.setColor(QPalette::Window, dark);
  setPalette(palette);
  setStyleSheet(QStringLiteral("ZYRScrollArea { background-color: rgb(20,25,30); }"));
  setWidgetResizable(true);
  setFrameStyle(0);
}
