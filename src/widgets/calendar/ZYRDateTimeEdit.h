#pragma once

#include <QDateTimeEdit>

// A date and time edit without context menu or calendar popup.
class ZYRDateTimeEdit : public QDateTimeEdit {
  Q_OBJECT

 public:
  explicit ZYRDateTimeEdit(QWidget* parent = nullptr);
  explicit ZYRDateTimeEdit(const QDateTime& dateTime, QWidget* parent = nullptr);
  explicit ZYRDateTimeEdit(QDate date, QWidget* parent = nullptr);
  explicit ZYRDateTimeEdit(QTime time, QWidget* parent = nullptr);

 private:
  void init();
};
