#pragma once

#include <QLabel>

// The kit's label; its class name is the style-sheet selector that gives every label the program's look.
class ZYRLabel : public QLabel {
  Q_OBJECT

 public:
  explicit ZYRLabel(QWidget* parent = nullptr, Qt::WindowFlags flags = {});
  explicit ZYRLabel(const QString& text, QWidget* parent = nullptr, Qt::WindowFlags flags = {});
};
