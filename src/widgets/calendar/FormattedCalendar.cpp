#include "widgets/calendar/FormattedCalendar.h"

#include <QAbstractItemView>
#include <QPainter>
#include <QTextCharFormat>

FormattedCalendar::FormattedCalendar(QWidget* parent) : QCalendarWidget(parent) {}

void FormattedCalendar::paintCell(QPainter* painter, const QRect& rect, QDate date) const {
  const auto* view = findChild<QAbstractItemView*>("qt_calendar_calendarview");
  const QModelIndex index = view != nullptr ? view->indexAt(rect.center()) : QModelIndex();
  if (!index.isValid()) {
    QCalendarWidget::paintCell(painter, rect, date);
    return;
  }
  // The model has already merged the day-of-week and date formats and greyed the days of other months.
  const QPalette& palette = view->palette();
  const QPalette::ColorGroup group = isEnabled() ? QPalette::Active : QPalette::Disabled;
  const bool selected = date == selectedDate();
  painter->save();
  painter->fillRect(
      rect, selected ? palette.brush(group, QPalette::Highlight) : index.data(Qt::BackgroundRole).value<QBrush>());
  const QVariant font = index.data(Qt::FontRole);
  if (font.isValid()) painter->setFont(font.value<QFont>());
  const bool otherMonth = date.month() != monthShown() || date.year() != yearShown();
  const bool marked = dateTextFormat(date).background().style() != Qt::NoBrush;
  QColor text = index.data(Qt::ForegroundRole).value<QBrush>().color();
  if (selected) {
    text = palette.color(group, QPalette::HighlightedText);
  } else if (!isEnabled()) {
    text = palette.color(QPalette::Disabled, QPalette::Text);
  } else if (otherMonth && marked && otherMonthMarkedText_.isValid()) {
    text = otherMonthMarkedText_;
  }
  painter->setPen(text);
  painter->drawText(rect, Qt::AlignCenter, index.data(Qt::DisplayRole).toString());
  painter->restore();
}
