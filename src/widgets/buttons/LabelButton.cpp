#include "widgets/buttons/LabelButton.h"

#include <QEvent>
#include <QFontMetrics>
#include <QMouseEvent>

LabelButton::LabelButton(const QString& iconPath, const QString& text, QWidget* parent)
    : QLabel(parent), iconPath_(iconPath), text_(text) {
  iconLabel_ = new QLabel(this);
  textLabel_ = new QLabel(text_, this);
  // The text label's font comes from style sheets when it is polished; the layout must follow it.
  textLabel_->installEventFilter(this);
}

void LabelButton::finishConstruction() {
  constructed_ = true;
  setIcon(iconPath_);
  applyLook(isEnabled() ? Look::Normal : Look::Disabled);
  relayout();
}

void LabelButton::setButtonText(const QString& text) {
  text_ = text;
  textLabel_->setText(text);
  relayout();
}

QSize LabelButton::textSize() const {
  textLabel_->ensurePolished();
  const QFontMetrics metrics(textLabel_->font());
  return QSize(metrics.horizontalAdvance(textLabel_->text()), metrics.height());
}

void LabelButton::applyLook(Look look) {
  // Re-applying style sheets repolishes and repaints; a look already in force is left alone.
  if (look == look_) return;
  look_ = look;
  setStyleSheet(buttonStyleSheet(look));
  textLabel_->setStyleSheet(textStyleSheet(look));
  const QString iconSheet = iconStyleSheet(look);
  if (!iconSheet.isEmpty()) iconLabel_->setStyleSheet(iconSheet);
  relayout();
}

void LabelButton::changeEvent(QEvent* event) {
  QLabel::changeEvent(event);
  if (event->type() == QEvent::EnabledChange) applyLook(isEnabled() ? Look::Normal : Look::Disabled);
}

bool LabelButton::eventFilter(QObject* watched, QEvent* event) {
  if (watched == textLabel_ && (event->type() == QEvent::FontChange || event->type() == QEvent::Polish)) {
    relayout();
  }
  return QLabel::eventFilter(watched, event);
}

void LabelButton::mousePressEvent(QMouseEvent* event) {
  QLabel::mousePressEvent(event);
  // Taking the press keeps the release with this button.
  event->accept();
  if (isEnabled() && event->button() == Qt::LeftButton) applyLook(Look::Pressed);
}

void LabelButton::mouseReleaseEvent(QMouseEvent* event) {
  QLabel::mouseReleaseEvent(event);
  event->accept();
  if (!isEnabled() || event->button() != Qt::LeftButton || !rect().contains(event->position().toPoint())) return;
  applyLook(Look::Hover);
  emit clicked();
}

void LabelButton::focusOutEvent(QFocusEvent* event) {
  QLabel::focusOutEvent(event);
  if (isEnabled()) applyLook(Look::Normal);
}

void LabelButton::enterEvent(QEnterEvent* event) {
  QLabel::enterEvent(event);
  if (isEnabled()) applyLook(Look::Hover);
}

void LabelButton::leaveEvent(QEvent* event) {
  QLabel::leaveEvent(event);
  if (isEnabled()) applyLook(Look::Normal);
}

void LabelButton::resizeEvent(QResizeEvent* event) {
  QLabel::resizeEvent(event);
  relayout();
}

void LabelButton::showEvent(QShowEvent* event) {
  QLabel::showEvent(event);
  relayout();
}

void LabelButton::relayout() {
  if (constructed_) layoutLabels();
}
