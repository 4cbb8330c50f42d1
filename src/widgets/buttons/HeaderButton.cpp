#include "widgets/buttons/HeaderButton.h"

HeaderButton::HeaderButton(QWidget* parent) : ZYRButton(parent) { setFixedSize(kWidth, kHeight); }

void HeaderButton::enterEvent(QEnterEvent* event) {
  ZYRButton::enterEvent(event);
  // The header under it may have set a resize cursor near the section edge.
  setCursor(Qt::ArrowCursor);
}
