#pragma once

#include <QPushButton>

// The kit's push button. Drawn without the keyboard-focus state; the application style sheet makes it a bare
// picture button that each window skins with its own border-image sheet.
class ZYRButton : public QPushButton {
  Q_OBJECT

 public:
  explicit ZYRButton(QWidget* parent = nullptr);
  explicit ZYRButton(const QString& text, QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;
};
