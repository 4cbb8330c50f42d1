#include "widgets/buttons/LinkButton.h"

LinkButton::LinkButton(const QString& id, QWidget* parent) : ZYRButton(parent), id_(id) {
  connect(this, &QAbstractButton::clicked, this, &LinkButton::slot_clicked);
}

LinkButton::LinkButton(const QString& text, const QString& id, QWidget* parent) : ZYRButton(text, parent), id_(id) {
  connect(this, &QAbstractButton::clicked, this, &LinkButton::slot_clicked);
}

void LinkButton::slot_clicked() {
  clicked_ = true;
  emit sig_CMDIDSel(this);
}

void LinkButton::focusOutEvent(QFocusEvent* event) {
  QPushButton::focusOutEvent(event);
  setCursor(Qt::ArrowCursor);
}

void LinkButton::enterEvent(QEnterEvent* event) {
  ZYRButton::enterEvent(event);
  setCursor(Qt::PointingHandCursor);
}

void LinkButton::leaveEvent(QEvent* event) {
  ZYRButton::leaveEvent(event);
  setCursor(Qt::ArrowCursor);
}
