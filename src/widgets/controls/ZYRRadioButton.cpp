#include "widgets/controls/ZYRRadioButton.h"

#include <QStyleOptionButton>
#include <QStylePainter>

ZYRRadioButton::ZYRRadioButton(QWidget* parent) : QRadioButton(parent) {}

ZYRRadioButton::ZYRRadioButton(const QString& text, QWidget* parent) : QRadioButton(text, parent) {}

void ZYRRadioButton::paintEvent(QPaintEvent*) {
  QStylePainter painter(this);
  QStyleOptionButton option;
  initStyleOption(&option);
  option.state &= ~QStyle::State_HasFocus;
  painter.drawControl(QStyle::CE_RadioButton, option);
}
