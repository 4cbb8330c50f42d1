#pragma once

#include <QColor>
#include <QDate>
#include <QFrame>

class QCalendarWidget;
class QLabel;
class ZYRButton;
class ZYRPushButton;

// A dark date picker: the calendar's own navigation bar is replaced by arrows around the
// short month name and the year, and two buttons below jump to the first and the last date
// of the range. Today and the four days after it are highlighted.
class ZYRCalendarWidget : public QFrame {
  Q_OBJECT

 public:
  static const QDate kFirstDate;  // 1970-01-01
  static const QDate kLastDate;   // 2100-12-31

  explicit ZYRCalendarWidget(QWidget* parent = nullptr);

  QDate selectedDate() const;
  void setMaximumDate(const QDate& date);
  void setMinimumDate(const QDate& date);
  // Gives the date a solid background of that colour.
  void markDate(const QDate& date, const QColor& colour);

  QCalendarWidget* calendar() const { return calendar_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private slots:
  void slot_showPreviousMonth();
  void slot_showNextMonth();
  void slot_CalendarPageChanged(int year, int month);
  void slot_maximumDate();
  void slot_minimumDate();

 private:
  void showPage(int year, int month);

  QLabel* navigationBar_;
  QCalendarWidget* calendar_;
  ZYRButton* leftButton_;
  QLabel* monthLabel_;
  QLabel* yearLabel_;
  ZYRButton* rightButton_;
  ZYRPushButton* firstButton_;
  ZYRPushButton* lastButton_;
};
