#include "widgets/buttons/ZYRToolButton.h"

ZYRToolButton::ZYRToolButton(QWidget* parent) : QToolButton(parent) { init(); }

ZYRToolButton::ZYRToolButton(const QString& text, QWidget* parent) : QToolButton(parent) {
  init();
  setText(text);
}

void ZYRToolButton::init() {
  setIconSize(QSize(22, 22));
  setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
}
