#pragma once

#include <QToolButton>

// A tool button with a 22-pixel icon and its text beside it.
class ZYRToolButton : public QToolButton {
  Q_OBJECT

 public:
  explicit ZYRToolButton(QWidget* parent = nullptr);
  explicit ZYRToolButton(const QString& text, QWidget* parent = nullptr);

 private:
  void init();
};
