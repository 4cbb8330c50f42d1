#include "widgets/buttons/IconButton.h"

#include <QLabel>
#include <QResizeEvent>

IconButton::IconButton(QWidget* parent) : ZYRButton(parent) { init(QString()); }

IconButton::IconButton(const QString& iconPath, QWidget* parent) : ZYRButton(parent) { init(iconPath); }

void IconButton::init(const QString& iconPath) {
  iconLabel_ = new QLabel(this);
  setIcon(iconPath);
  setStyleSheet(
      QStringLiteral("IconButton { background: transparent; border-radius: 2px; }"
                     "IconButton:hover { background: rgb(115,122,132); }"
                     "IconButton:pressed { background: rgb(66,71,74); }"));
}

void IconButton::setIcon(const QString& iconPath) {
  iconLabel_->setStyleSheet(QStringLiteral("QLabel { border-image: url(%1); }").arg(iconPath));
  iconLabel_->resize(kIconSize, kIconSize);
  iconPath_ = iconPath;
}

void IconButton::resizeEvent(QResizeEvent* event) {
  ZYRButton::resizeEvent(event);
  const QSize size = event->size();
  iconLabel_->setGeometry((size.width() - kIconSize) / 2, (size.height() - kIconSize) / 2, kIconSize, kIconSize);
}
