#pragma once

#include <QCheckBox>

// The kit's check box, drawn without the keyboard-focus state.
class ZYRCheckBox : public QCheckBox {
  Q_OBJECT

 public:
  explicit ZYRCheckBox(QWidget* parent = nullptr);
  explicit ZYRCheckBox(const QString& text, QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;
};
