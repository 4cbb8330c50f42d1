/*
 * Draws through its own style sheet, so setImage discards one set from outside.
 */
#include "widgets/style/BorderImage.h"

BorderImage::BorderImage(const QString& imagePath, QWidget* parent) : QFrame(parent) { setImage(imagePath); }

void BorderImage::setImage(const QString& imagePath) {
  setStyleSheet(QStringLiteral("BorderImage {  border-image:url(%1); }").arg(imagePath));
}
