#pragma once

#include <QSlider>

// A slider that jumps to the clicked value instead of stepping a page towards it.
class ZYRSlider : public QSlider {
  Q_OBJECT

 public:
  explicit ZYRSlider(QWidget* parent = nullptr);
  explicit ZYRSlider(Qt::Orientation orientation, QWidget* parent = nullptr);

  // The value a press at pos points at, along the slider's own orientation; minimum() when the slider has no
  // length to point along.
  int valueAt(const QPoint& pos) const;

 protected:
  void mousePressEvent(QMouseEvent* event) override;
};
