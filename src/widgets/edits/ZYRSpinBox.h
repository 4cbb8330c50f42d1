#pragma once

#include <QSpinBox>

// A spin box whose value changes only by its arrows, the keys and the wheel: its text cannot be typed over.
class ZYRSpinBox : public QSpinBox {
  Q_OBJECT

 public:
  explicit ZYRSpinBox(QWidget* parent = nullptr);
};
