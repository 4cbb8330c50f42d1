#include "widgets/buttons/ZYRButton.h"

#include <QStyleOptionButton>
#include <QStylePainter>

ZYRButton::ZYRButton(QWidget* parent) : QPushButton(parent) {}

ZYRButton::ZYRButton(const QString& text, QWidget* parent) : QPushButton(text, parent) {}

void ZYRButton::paintEvent(QPaintEvent*) {
  QStylePainter painter(this);
  QStyleOptionButton option;
  initStyleOption(&option);
  option.state &= ~QStyle::State_HasFocus;
  painter.drawControl(QStyle::CE_PushButton, option);
}
