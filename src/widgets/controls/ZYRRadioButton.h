#pragma once

#include <QRadioButton>

// The kit's radio button, drawn without the keyboard-focus state.
class ZYRRadioButton : public QRadioButton {
  Q_OBJECT

 public:
  explicit ZYRRadioButton(QWidget* parent = nullptr);
  explicit ZYRRadioButton(const QString& text, QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;
};
