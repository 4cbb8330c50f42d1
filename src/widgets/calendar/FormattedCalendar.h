#pragma once

#include <QCalendarWidget>
#include <QColor>

// A calendar that paints each day from its own text format (background, colour, font). An application style sheet
// with item rules for every item view would otherwise override those formats and hide the marked days.
class FormattedCalendar : public QCalendarWidget {
  Q_OBJECT

 public:
  explicit FormattedCalendar(QWidget* parent = nullptr);

  // The text colour of a marked day (one whose format has a background) of the month before or after the page:
  // the greyed text of other months disappears on a marked background. Invalid (the start) keeps the grey.
  void setOtherMonthMarkedText(const QColor& colour) { otherMonthMarkedText_ = colour; }

 protected:
  // While the calendar is disabled every day is drawn in the view's disabled text colour, whatever its format says.
  void paintCell(QPainter* painter, const QRect& rect, QDate date) const override;

 private:
  QColor otherMonthMarkedText_;
};
