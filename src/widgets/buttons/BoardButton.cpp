#include "widgets/buttons/BoardButton.h"

BoardButton::BoardButton(const QString& id, QWidget* parent) : ZYRButton(parent), id_(id) {
  connect(this, &QAbstractButton::clicked, this, &BoardButton::slot_clicked);
}

BoardButton::BoardButton(const QString& text, const QString& id, QWidget* parent) : ZYRButton(text, parent), id_(id) {
  connect(this, &QAbstractButton::clicked, this, &BoardButton::slot_clicked);
}

void BoardButton::setNormalStyleSheet(const QString& styleSheet) {
  normalStyleSheet_ = styleSheet;
  setStyleSheet(normalStyleSheet_);
}

void BoardButton::slot_clicked() { emit sig_CMDIDSel(id_); }

void BoardButton::focusOutEvent(QFocusEvent* event) {
  QPushButton::focusOutEvent(event);
  setCursor(Qt::ArrowCursor);
}

void BoardButton::enterEvent(QEnterEvent* event) {
  ZYRButton::enterEvent(event);
  setCursor(Qt::PointingHandCursor);
  setStyleSheet(hoverStyleSheet_);
}

void BoardButton::leaveEvent(QEvent* event) {
  ZYRButton::leaveEvent(event);
  setCursor(Qt::ArrowCursor);
  setStyleSheet(normalStyleSheet_);
}
