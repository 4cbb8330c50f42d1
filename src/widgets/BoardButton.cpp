#include "widgets/BoardButton.h"

BoardButton::BoardButton(const QString& id, QWidget* parent) : ZYRButton(parent), m_id(id) {
  connect(this, &QAbstractButton::clicked, this, &BoardButton::slot_clicked);
}

BoardButton::BoardButton(const QString& text, const QString& id, QWidget* parent) : ZYRButton(text, parent), m_id(id) {
  connect(this, &QAbstractButton::clicked, this, &BoardButton::slot_clicked);
}

void BoardButton::setNormalStyleSheet(const QString& styleSheet) {
  m_normalStyleSheet = styleSheet;
  setStyleSheet(m_normalStyleSheet);
}

void BoardButton::slot_clicked() { emit sig_CMDIDSel(m_id); }

void BoardButton::focusOutEvent(QFocusEvent* event) {
  QPushButton::focusOutEvent(event);
  setCursor(Qt::ArrowCursor);
}

void BoardButton::enterEvent(QEnterEvent* event) {
  ZYRButton::enterEvent(event);
  setCursor(Qt::PointingHandCursor);
  setStyleSheet(m_hoverStyleSheet);
}

void BoardButton::leaveEvent(QEvent* event) {
  ZYRButton::leaveEvent(event);
  setCursor(Qt::ArrowCursor);
  setStyleSheet(m_normalStyleSheet);
}
