#include "widgets/controls/ZYRSlider.h"

#include <QMouseEvent>
#include <cmath>

ZYRSlider::ZYRSlider(QWidget* parent) : QSlider(parent) {}

ZYRSlider::ZYRSlider(Qt::Orientation orientation, QWidget* parent) : QSlider(orientation, parent) {}

int ZYRSlider::valueAt(const QPoint& pos) const {
  const bool horizontal = orientation() == Qt::Horizontal;
  const int length = horizontal ? width() : height();
  if (length <= 0) return minimum();
  // A vertical slider grows upwards; inverted appearance (or right-to-left for a horizontal one) turns it round.
  double fraction = horizontal ? double(pos.x()) / length : double(length - pos.y()) / length;
  bool reversed = invertedAppearance();
  if (horizontal && isRightToLeft()) reversed = !reversed;
  if (reversed) fraction = 1.0 - fraction;
  fraction = qBound(0.0, fraction, 1.0);
  return int(std::trunc(fraction * (double(maximum()) - double(minimum())) + double(minimum())));
}

void ZYRSlider::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && isEnabled()) {
    const int target = valueAt(event->position().toPoint());
    if (std::abs(qint64(target) - qint64(value())) > pageStep()) {
      setValue(target);
      event->accept();
    }
  }
  QSlider::mousePressEvent(event);
}
