#pragma once

#include <QFrame>

// A frame that shows an image at its own proportions on a transparent background.
class AdaptImage : public QFrame {
  Q_OBJECT

 public:
  explicit AdaptImage(const QString& imagePath, QWidget* parent = nullptr);

  void setImage(const QString& imagePath);
};
