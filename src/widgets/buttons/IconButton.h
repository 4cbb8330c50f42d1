#pragma once

#include "widgets/buttons/ZYRButton.h"

class QLabel;

// A button that shows an 18-pixel icon centred on a flat background that darkens with the mouse.
class IconButton : public ZYRButton {
  Q_OBJECT

 public:
  explicit IconButton(QWidget* parent = nullptr);
  explicit IconButton(const QString& iconPath, QWidget* parent = nullptr);

  void setIcon(const QString& iconPath);
  QString iconPath() const { return iconPath_; }

  static constexpr int kIconSize = 18;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void init(const QString& iconPath);

  QLabel* iconLabel_ = nullptr;
  QString iconPath_;
};
