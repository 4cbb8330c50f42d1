#include "widgets/controls/ZYRCheckBox.h"

#include <QStyleOptionButton>
#include <QStylePainter>

ZYRCheckBox::ZYRCheckBox(QWidget* parent) : QCheckBox(parent) {}

ZYRCheckBox::ZYRCheckBox(const QString& text, QWidget* parent) : QCheckBox(text, parent) {}

void ZYRCheckBox::paintEvent(QPaintEvent*) {
  QStylePainter painter(this);
  QStyleOptionButton option;
  initStyleOption(&option);
  option.state &= ~QStyle::State_HasFocus;
  painter.drawControl(QStyle::CE_CheckBox, option);
}
