/*
 * Shows its picture through a style sheet, which setImage replaces whole on each call.
 */
#include "widgets/style/AdaptImage.h"

AdaptImage::AdaptImage(const QString& imagePath, QWidget* parent) : QFrame(parent) { setImage(imagePath); }

void AdaptImage::setImage(const QString& imagePath) {
  setStyleSheet(QStringLiteral("AdaptImage { background: transparent; image:url(%1); }").arg(imagePath));
}
