#include "widgets/calendar/ZYRCalendarWidget.h"

#include <QCalendarWidget>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QPalette>
#include <QResizeEvent>
#include <QTableView>
#include <QTextCharFormat>

#include "core/text/Language.h"
#include "widgets/calendar/FormattedCalendar.h"
#include "widgets/buttons/ZYRButton.h"
#include "widgets/buttons/ZYRPushButton.h"

const QDate ZYRCalendarWidget::kFirstDate(1970, 1, 1);
const QDate ZYRCalendarWidget::kLastDate(2100, 12, 31);

namespace {

constexpr int kArrowSize = 26;
constexpr int kHighlightedDaysAfterToday = 4;
// A header's own minimum follows the widest glyph of the font, which with CJK fonts is wider than a seventh of the
// calendar, and the last days of the week would be cut off.
constexpr int kMinimumDayCell = 16;
// Small enough that the short day names fit a seventh of the calendar's width.
constexpr int kDayFontPixels = 14;
const QColor kDayBackground(32, 32, 32);
const QColor kDayText(172, 172, 172);
const QColor kDisabledDayText(58, 58, 58);
const QColor kHighlight(26, 69, 85);
// Marked days of the neighbouring months: dimmer than the page's own days, still readable on the highlight.
const QColor kOtherMonthMarkedText(128, 140, 146);

// The application sheet leaves a ZYRButton bare, so the arrows and the two text buttons carry their own
// pictures and colours here; the frame is as dark as the days so that the light texts read on it.
const char* const kLook =
    "ZYRCalendarWidget { background: rgb(32,32,32); border-radius: 4px; }"
    "QLabel#navigationBar { background: transparent; }"
    "QLabel#monthShown, QLabel#yearShown { font-size: 16px; color: rgb(172,172,172); background: transparent; }"
    "QLabel#monthShown:disabled, QLabel#yearShown:disabled { color: rgb(58,58,58); }"
    "ZYRButton#leftButton { border-image: url(:/skin/calendar_prev.png) 0 78 0 0; }"
    "ZYRButton#leftButton:hover { border-image: url(:/skin/calendar_prev.png) 0 52 0 26; }"
    "ZYRButton#leftButton:pressed { border-image: url(:/skin/calendar_prev.png) 0 26 0 52; }"
    "ZYRButton#leftButton:disabled { border-image: url(:/skin/calendar_prev.png) 0 0 0 78; }"
    "ZYRButton#righButton { border-image: url(:/skin/calendar_next.png) 0 78 0 0; }"
    "ZYRButton#righButton:hover { border-image: url(:/skin/calendar_next.png) 0 52 0 26; }"
    "ZYRButton#righButton:pressed { border-image: url(:/skin/calendar_next.png) 0 26 0 52; }"
    "ZYRButton#righButton:disabled { border-image: url(:/skin/calendar_next.png) 0 0 0 78; }"
    "ZYRPushButton { font-size: 14px; color: rgb(172,172,172); background: rgb(45,48,50); border-radius: 4px; }"
    "ZYRPushButton:hover { color: white; background: rgb(66,71,74); }"
    "ZYRPushButton:pressed { color: white; background: rgb(26,69,85); }"
    "ZYRPushButton:disabled { color: rgb(58,58,58); background: rgb(45,48,50); }"
    // The days paint themselves (FormattedCalendar); the row of day names still follows the application's item
    // rule, whose padding, rounded corners and dark text are meant for white lists.
    "QCalendarWidget QAbstractItemView::item { padding: 0px; border-radius: 0px; color: rgb(172,172,172); }"
    "QCalendarWidget QAbstractItemView::item:disabled { color: rgb(58,58,58); }";

}  // namespace

ZYRCalendarWidget::ZYRCalendarWidget(QWidget* parent)
    : QFrame(parent),
      navigationBar_(new QLabel(this)),
      calendar_(new FormattedCalendar(this)),
      leftButton_(new ZYRButton(navigationBar_)),
      monthLabel_(new QLabel(navigationBar_)),
      yearLabel_(new QLabel(navigationBar_)),
      rightButton_(new ZYRButton(navigationBar_)),
      firstButton_(new ZYRPushButton(zyr::Language::instance().text("IDCS_FIRST"), this)),
      lastButton_(new ZYRPushButton(zyr::Language::instance().text("IDCS_LAST"), this)) {
  navigationBar_->setObjectName("navigationBar");
  leftButton_->setObjectName("leftButton");
  leftButton_->setFixedSize(kArrowSize, kArrowSize);
  leftButton_->setCursor(Qt::PointingHandCursor);
  monthLabel_->setObjectName("monthShown");
  monthLabel_->setAlignment(Qt::AlignCenter);
  yearLabel_->setObjectName("yearShown");
  yearLabel_->setAlignment(Qt::AlignCenter);
  rightButton_->setObjectName("righButton");  // the style sheets know it by this name
  rightButton_->setFixedSize(kArrowSize, kArrowSize);
  rightButton_->setCursor(Qt::PointingHandCursor);

  setStyleSheet(kLook);

  QFont dayFont = calendar_->font();
  dayFont.setPixelSize(kDayFontPixels);
  calendar_->setFont(dayFont);
  calendar_->setGridVisible(true);
  calendar_->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
  calendar_->setNavigationBarVisible(false);
  calendar_->setDateEditEnabled(false);
  static_cast<FormattedCalendar*>(calendar_)->setOtherMonthMarkedText(kOtherMonthMarkedText);

  if (auto* view = calendar_->findChild<QWidget*>("qt_calendar_calendarview")) {
    view->clearFocus();
    view->setFocusPolicy(Qt::NoFocus);
    QPalette palette = view->palette();
    palette.setColor(QPalette::Base, kDayBackground);
    palette.setColor(QPalette::AlternateBase, kDayBackground);
    palette.setColor(QPalette::Window, kDayBackground);
    palette.setColor(QPalette::Active, QPalette::Text, kDayText);
    palette.setColor(QPalette::Inactive, QPalette::Text, kDayText);
    palette.setColor(QPalette::Disabled, QPalette::Text, kDisabledDayText);
    palette.setColor(QPalette::HighlightedText, Qt::white);
    view->setPalette(palette);
    if (auto* table = qobject_cast<QTableView*>(view)) {
      table->horizontalHeader()->setMinimumSectionSize(kMinimumDayCell);
      table->verticalHeader()->setMinimumSectionSize(kMinimumDayCell);
    }

    QTextCharFormat weekend = calendar_->weekdayTextFormat(Qt::Saturday);
    weekend.setForeground(kDayText);
    calendar_->setWeekdayTextFormat(Qt::Saturday, weekend);
    calendar_->setWeekdayTextFormat(Qt::Sunday, weekend);

    QTextCharFormat today = calendar_->dateTextFormat(QDate::currentDate());
    today.setForeground(QColor(0, 255, 0));
    today.setBackground(kHighlight);
    calendar_->setDateTextFormat(QDate::currentDate(), today);
  }

  connect(leftButton_, &QAbstractButton::clicked, this, &ZYRCalendarWidget::slot_showPreviousMonth);
  connect(rightButton_, &QAbstractButton::clicked, this, &ZYRCalendarWidget::slot_showNextMonth);
  connect(firstButton_, &QAbstractButton::clicked, this, &ZYRCalendarWidget::slot_minimumDate);
  connect(lastButton_, &QAbstractButton::clicked, this, &ZYRCalendarWidget::slot_maximumDate);
  connect(calendar_, &QCalendarWidget::currentPageChanged, this, &ZYRCalendarWidget::slot_CalendarPageChanged);

  setMaximumDate(kLastDate);
  setMinimumDate(kFirstDate);

  const QDate today = QDate::currentDate();
  for (int day = 1; day <= kHighlightedDaysAfterToday; ++day) markDate(today.addDays(day), kHighlight);
}

QDate ZYRCalendarWidget::selectedDate() const { return calendar_->selectedDate(); }

// A new limit may fall on the page shown, which then changes no page: the arrows are checked here too.
void ZYRCalendarWidget::setMaximumDate(const QDate& date) {
  calendar_->setMaximumDate(date);
  slot_CalendarPageChanged(calendar_->yearShown(), calendar_->monthShown());
}

void ZYRCalendarWidget::setMinimumDate(const QDate& date) {
  calendar_->setMinimumDate(date);
  slot_CalendarPageChanged(calendar_->yearShown(), calendar_->monthShown());
}

void ZYRCalendarWidget::markDate(const QDate& date, const QColor& colour) {
  QTextCharFormat format = calendar_->dateTextFormat(date);
  format.setBackground(QBrush(colour, Qt::SolidPattern));
  calendar_->setDateTextFormat(date, format);
}

void ZYRCalendarWidget::resizeEvent(QResizeEvent* event) {
  QFrame::resizeEvent(event);
  const int w = event->size().width();
  const int h = event->size().height();
  navigationBar_->setGeometry(14, 13, w - 29, 37);
  calendar_->setGeometry(14, 50, w - 29, h - 105);
  firstButton_->setGeometry(14, h - 45, 100, 35);
  lastButton_->setGeometry(w - 115, h - 45, 100, 35);
  const int bar = navigationBar_->width();
  leftButton_->setGeometry(10, 6, kArrowSize, kArrowSize);
  monthLabel_->setGeometry(bar / 2 - 60, 5, 60, 30);
  yearLabel_->setGeometry(bar / 2, 5, 60, 30);
  rightButton_->setGeometry(bar - 36, 6, kArrowSize, kArrowSize);
}

void ZYRCalendarWidget::showPage(int year, int month) {
  monthLabel_->setText(QLocale::system().monthName(month, QLocale::ShortFormat));
  yearLabel_->setText(QString::number(year));
}

void ZYRCalendarWidget::slot_showPreviousMonth() {
  calendar_->showPreviousMonth();
  showPage(calendar_->yearShown(), calendar_->monthShown());
}

void ZYRCalendarWidget::slot_showNextMonth() {
  calendar_->showNextMonth();
  showPage(calendar_->yearShown(), calendar_->monthShown());
}

void ZYRCalendarWidget::slot_CalendarPageChanged(int year, int month) {
  showPage(year, month);
  // Months counted from year 0, so a page outside the range also stops the arrow towards it.
  const auto months = [](int y, int m) { return y * 12 + m; };
  const QDate first = calendar_->minimumDate();
  const QDate last = calendar_->maximumDate();
  leftButton_->setEnabled(months(year, month) > months(first.year(), first.month()));
  rightButton_->setEnabled(months(year, month) < months(last.year(), last.month()));
}

void ZYRCalendarWidget::slot_maximumDate() { calendar_->setSelectedDate(kLastDate); }

void ZYRCalendarWidget::slot_minimumDate() { calendar_->setSelectedDate(kFirstDate); }
