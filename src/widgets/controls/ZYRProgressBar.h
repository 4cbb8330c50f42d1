#pragma once

#include <QProgressBar>

// The kit's progress bar; its class name is its style-sheet selector.
class ZYRProgressBar : public QProgressBar {
  Q_OBJECT

 public:
  explicit ZYRProgressBar(QWidget* parent = nullptr);
};
