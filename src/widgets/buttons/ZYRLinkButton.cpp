#include "widgets/buttons/ZYRLinkButton.h"

#include <QEvent>
#include <QFontMetrics>

ZYRLinkButton::ZYRLinkButton(const QString& id, QWidget* parent) : ZYRButton(parent), id_(id) {
  connect(this, &QAbstractButton::clicked, this, &ZYRLinkButton::slot_clicked);
}

ZYRLinkButton::ZYRLinkButton(const QString& text, const QString& id, QWidget* parent)
    : ZYRButton(text, parent), id_(id), fitsText_(true) {
  connect(this, &QAbstractButton::clicked, this, &ZYRLinkButton::slot_clicked);
  fitToText();
}

void ZYRLinkButton::setText(const QString& text) {
  QAbstractButton::setText(text);
  fitsText_ = true;
  fitToText();
}

void ZYRLinkButton::fitToText() {
  const QFontMetrics metrics(font());
  setFixedSize(metrics.horizontalAdvance(text()), metrics.height());
}

void ZYRLinkButton::changeEvent(QEvent* event) {
  ZYRButton::changeEvent(event);
  // Style sheets set the font when the button is polished, after construction; the size follows the font.
  if (fitsText_ && (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)) fitToText();
}

void ZYRLinkButton::slot_clicked() { emit sig_CMDIDSel(id_); }

void ZYRLinkButton::focusOutEvent(QFocusEvent* event) {
  QPushButton::focusOutEvent(event);
  setCursor(Qt::ArrowCursor);
}

void ZYRLinkButton::enterEvent(QEnterEvent* event) {
  ZYRButton::enterEvent(event);
  setCursor(Qt::PointingHandCursor);
}

void ZYRLinkButton::leaveEvent(QEvent* event) {
  ZYRButton::leaveEvent(event);
  setCursor(Qt::ArrowCursor);
}
