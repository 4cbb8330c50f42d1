#include "widgets/calendar/ZYRDateTimeEdit.h"

ZYRDateTimeEdit::ZYRDateTimeEdit(QWidget* parent) : QDateTimeEdit(parent) { init(); }

ZYRDateTimeEdit::ZYRDateTimeEdit(const QDateTime& dateTime, QWidget* parent) : QDateTimeEdit(dateTime, parent) {
  init();
}

ZYRDateTimeEdit::ZYRDateTimeEdit(QDate date, QWidget* parent) : QDateTimeEdit(date, parent) { init(); }

ZYRDateTimeEdit::ZYRDateTimeEdit(QTime time, QWidget* parent) : QDateTimeEdit(time, parent) { init(); }

void ZYRDateTimeEdit::init() {
  setContextMenuPolicy(Qt::NoContextMenu);
  setCalendarPopup(false);
}
