#include "widgets/LabelButton.h"

#include <QEvent>
#include <QFontMetrics>
#include <QMouseEvent>

LabelButton::LabelButton(const QString& iconPath, const QString& text, QWidget* parent)
    : QLabel(parent), m_iconPath(iconPath), m_text(text) {
  m_iconLabel = new QLabel(this);
  m_textLabel = new QLabel(m_text, this);
  // The text label's font comes from style sheets when it is polished; the layout must follow it.
  m_textLabel->installEventFilter(this);
}

void LabelButton::finishConstruction() {
  m_constructed = true;
  setIcon(m_iconPath);
  applyLook(isEnabled() ? Look::Normal : Look::Disabled);
  relayout();
}

void LabelButton::setButtonText(const QString& text) {
  m_text = text;
  m_textLabel->setText(text);
  relayout();
}

QSize LabelButton::textSize() const {
  m_textLabel->ensurePolished();
  const QFontMetrics metrics(m_textLabel->font());
  return QSize(metrics.horizontalAdvance(m_textLabel->text()), metrics.height());
}

void LabelButton::applyLook(Look look) {
  // Re-applying style sheets repolishes and repaints; a look already in force is left alone.
  if (look == m_look) return;
  m_look = look;
  setStyleSheet(buttonStyleSheet(look));
  m_textLabel->setStyleSheet(textStyleSheet(look));
  const QString iconSheet = iconStyleSheet(look);
  if (!iconSheet.isEmpty()) m_iconLabel->setStyleSheet(iconSheet);
  relayout();
}

void LabelButton::changeEvent(QEvent* event) {
  QLabel::changeEvent(event);
  if (event->type() == QEvent::EnabledChange) applyLook(isEnabled() ? Look::Normal : Look::Disabled);
}

bool LabelButton::eventFilter(QObject* watched, QEvent* event) {
  if (watched == m_textLabel && (event->type() == QEvent::FontChange || event->type() == QEvent::Polish)) {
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
  if (m_constructed) layoutLabels();
}
