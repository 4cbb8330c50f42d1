#include "widgets/controls/ZYRMenu.h"

ZYRMenu::ZYRMenu(QWidget* parent) : QMenu(parent) { init(); }

ZYRMenu::ZYRMenu(const QString& title, QWidget* parent) : QMenu(title, parent) { init(); }

void ZYRMenu::init() {
  setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
  setAttribute(Qt::WA_TranslucentBackground);
}
