#pragma once

#include <QScrollArea>

// A frameless scroll area on the dark background of the preview panels; its widget follows its size.
class ZYRScrollArea : public QScrollArea {
  Q_OBJECT

 public:
  explicit ZYRScrollArea(QWidget* parent = nullptr);
};
