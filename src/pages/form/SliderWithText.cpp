#include "pages/form/SliderWithText.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QStyleOption>

#include "widgets/controls/ZYRSlider.h"

SliderWithText::SliderWithText(QWidget* parent) : SliderWithText(Qt::Horizontal, parent) {}

SliderWithText::SliderWithText(Qt::Orientation orientation, QWidget* parent) : QWidget(parent) {
  QBoxLayout* layout = orientation == Qt::Horizontal ? static_cast<QBoxLayout*>(new QHBoxLayout(this))
                                                     : static_cast<QBoxLayout*>(new QVBoxLayout(this));
  layout->setContentsMargins(0, 0, 0, 0);
  slider_ = new ZYRSlider(orientation, this);
  label_ = new QLabel(this);
  layout->addWidget(slider_);
  layout->addWidget(label_);
  label_->setMinimumWidth(kLabelMinimumWidth);
  label_->setText(QString::number(slider_->value()));
  connect(slider_, &QSlider::valueChanged, this, &SliderWithText::on_valueChanged);
}

void SliderWithText::setRange(int minimum, int maximum) { slider_->setRange(minimum, maximum); }

void SliderWithText::setValue(int value) { slider_->setValue(value); }

int SliderWithText::value() const { return slider_->value(); }

int SliderWithText::minimum() const { return slider_->minimum(); }

int SliderWithText::maximum() const { return slider_->maximum(); }

void SliderWithText::on_valueChanged(int value) { label_->setText(QString::number(value)); }

void SliderWithText::paintEvent(QPaintEvent* event) {
  QWidget::paintEvent(event);
  QStyleOption option;
  option.initFrom(this);
  QPainter painter(this);
  style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
}
