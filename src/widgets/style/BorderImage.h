#pragma once

#include <QFrame>

// A frame that shows an image stretched over its whole area.
class BorderImage : public QFrame {
  Q_OBJECT

 public:
  explicit BorderImage(const QString& imagePath, QWidget* parent = nullptr);

  void setImage(const QString& imagePath);
};
