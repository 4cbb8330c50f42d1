#pragma once

#include <QCalendarWidget>

// A calendar that paints each day from its own text format (background, colour, font). An application style sheet
// with item rules for every item view would otherwise override those formats and hide the marked days.
class FormattedCalendar : public QCalendarWidget {
  Q_OBJECT

 public:
  explicit FormattedCalendar(QWidget* parent = nullptr);

 protected:
  void paintCell(QPainter* painter, const QRect& rect, QDate date) const override;
};
