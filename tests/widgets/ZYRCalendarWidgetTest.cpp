#include <gtest/gtest.h>

#include <QApplication>
#include <QCalendarWidget>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QTableView>
#include <QTextCharFormat>

#include "WidgetTestSupport.h"
#include "core/text/Language.h"
#include "widgets/buttons/ZYRButton.h"
#include "widgets/calendar/ZYRCalendarWidget.h"
#include "widgets/buttons/ZYRPushButton.h"

namespace {

class CalendarTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(
        zyr::Language::instance().loadWithLocale(zyr::Language::kEnglish, MOVANTA_RESOURCES_DIR, QString(), "en_US"));
    calendar_ = std::make_unique<ZYRCalendarWidget>();
    calendar_->resize(300, 330);
    left_ = calendar_->findChild<ZYRButton*>("leftButton");
    right_ = calendar_->findChild<ZYRButton*>("righButton");
    month_ = calendar_->findChild<QLabel*>("monthShown");
    year_ = calendar_->findChild<QLabel*>("yearShown");
    const auto own = calendar_->findChildren<ZYRPushButton*>(QString(), Qt::FindDirectChildrenOnly);
    ASSERT_EQ(own.size(), 2);
    first_ = own[0];
    last_ = own[1];
    ASSERT_TRUE(left_ && right_ && month_ && year_);
  }
  void TearDown() override { zyr::Language::instance().unload(); }

  QString page() const { return month_->text() + " " + year_->text(); }
  static QString pageOf(int year, int month) {
    return QLocale::system().monthName(month, QLocale::ShortFormat) + " " + QString::number(year);
  }

  // Pixels of the child's area, in a picture of the whole calendar, whose lightness differs by at least that much
  // from the navigation bar's own background (sampled left of the left arrow).
  int contrastingPixels(QWidget* child, int difference) const {
    const QImage image = widgettest::picture(calendar_.get());
    const int background = image.pixelColor(17, 16).lightness();
    const QRect area(child->mapTo(calendar_.get(), QPoint(0, 0)), child->size());
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
      for (int x = area.left(); x <= area.right(); ++x) {
        count += std::abs(image.pixelColor(x, y).lightness() - background) >= difference;
      }
    }
    return count;
  }

  std::unique_ptr<ZYRCalendarWidget> calendar_;
  ZYRButton* left_ = nullptr;
  ZYRButton* right_ = nullptr;
  QLabel* month_ = nullptr;
  QLabel* year_ = nullptr;
  ZYRPushButton* first_ = nullptr;
  ZYRPushButton* last_ = nullptr;
};

TEST_F(CalendarTest, ArrowsDisableAtTheLimitsAndTheEndButtonsJumpThere) {
  const QDate today = QDate::currentDate();
  EXPECT_EQ(page(), pageOf(today.year(), today.month()));
  EXPECT_TRUE(left_->isEnabled());
  EXPECT_TRUE(right_->isEnabled());

  first_->click();
  EXPECT_EQ(calendar_->selectedDate(), QDate(1970, 1, 1));
  EXPECT_EQ(page(), pageOf(1970, 1));
  EXPECT_FALSE(left_->isEnabled());
  EXPECT_TRUE(right_->isEnabled());

  // Out by arrow, then back by arrow until it stops; a disabled arrow does not page.
  for (int i = 0; i < 25; ++i) right_->click();
  EXPECT_EQ(page(), pageOf(1972, 2));
  int clicks = 0;
  while (left_->isEnabled() && clicks < 100) {
    left_->click();
    ++clicks;
  }
  EXPECT_EQ(clicks, 25);
  left_->click();
  EXPECT_EQ(page(), pageOf(1970, 1));
  EXPECT_EQ(calendar_->calendar()->monthShown(), 1);

  last_->click();
  EXPECT_EQ(calendar_->selectedDate(), QDate(2100, 12, 31));
  EXPECT_EQ(page(), pageOf(2100, 12));
  EXPECT_FALSE(right_->isEnabled());
  EXPECT_TRUE(left_->isEnabled());
  left_->click();
  EXPECT_TRUE(right_->isEnabled());
  EXPECT_EQ(page(), pageOf(2100, 11));
}

TEST_F(CalendarTest, ANewLimitOnTheShownPageStopsTheArrow) {
  const QDate today = QDate::currentDate();
  calendar_->setMinimumDate(today);
  EXPECT_FALSE(left_->isEnabled());
  calendar_->setMaximumDate(today);
  EXPECT_FALSE(right_->isEnabled());
  calendar_->setMinimumDate(ZYRCalendarWidget::kFirstDate);
  calendar_->setMaximumDate(ZYRCalendarWidget::kLastDate);
  EXPECT_TRUE(left_->isEnabled());
  EXPECT_TRUE(right_->isEnabled());
}

TEST_F(CalendarTest, MonthLabelUsesTheShortName) {
  first_->click();
  EXPECT_EQ(month_->text(), QLocale::system().monthName(1, QLocale::ShortFormat));
  if (QLocale::system().monthName(1, QLocale::LongFormat) != QLocale::system().monthName(1, QLocale::ShortFormat)) {
    EXPECT_NE(month_->text(), QLocale::system().monthName(1, QLocale::LongFormat));
  }
  EXPECT_EQ(year_->text(), "1970");
}

std::string describe(const QRect& r) {
  return std::to_string(r.x()) + "," + std::to_string(r.y()) + " " + std::to_string(r.width()) + "x" +
         std::to_string(r.height());
}

TEST_F(CalendarTest, LayoutFollowsTheSize) {
  calendar_->show();  // a hidden widget gets its resize event when shown
  struct Row {
    QWidget* child;
    QRect geometry;
  };
  for (const Row& r : std::vector<Row>{{calendar_->findChild<QLabel*>("navigationBar"), {14, 13, 271, 37}},
                                       {calendar_->calendar(), {14, 50, 271, 225}},
                                       {first_, {14, 285, 100, 35}},
                                       {last_, {185, 285, 100, 35}},
                                       {left_, {10, 6, 26, 26}},
                                       {month_, {75, 5, 60, 30}},
                                       {year_, {135, 5, 60, 30}},
                                       {right_, {235, 6, 26, 26}}}) {
    ASSERT_NE(r.child, nullptr);
    EXPECT_EQ(describe(r.child->geometry()), describe(r.geometry)) << r.child->objectName().toStdString();
  }
}

// The application sheet leaves kit buttons bare; on the dark frame the arrows and texts must still show, and a
// disabled arrow must look different from an enabled one.
TEST_F(CalendarTest, ButtonsAreVisibleOnTheDarkFrame) {
  calendar_->show();
  for (QWidget* w : std::vector<QWidget*>{left_, right_, first_, last_, month_, year_}) {
    EXPECT_GT(contrastingPixels(w, 80), 0) << w->objectName().toStdString();
  }
  first_->click();
  ASSERT_FALSE(left_->isEnabled());
  EXPECT_EQ(contrastingPixels(left_, 80), 0);  // greyed out
  EXPECT_GT(contrastingPixels(left_, 15), 0);  // but drawn
  EXPECT_GT(contrastingPixels(right_, 80), 0);
}

TEST_F(CalendarTest, EveryDayOfTheWeekFitsTheView) {
  calendar_->show();
  auto* view = calendar_->calendar()->findChild<QTableView*>("qt_calendar_calendarview");
  ASSERT_NE(view, nullptr);
  int width = 0;
  for (int column = 0; column < 7; ++column) {
    EXPECT_GT(view->columnWidth(column), 0) << column;
    width += view->columnWidth(column);
  }
  EXPECT_LE(width, view->viewport()->width());
  int height = 0;
  for (int row = 0; row < 7; ++row) height += view->rowHeight(row);
  EXPECT_LE(height, view->viewport()->height());
}

// The application sheet's item rules would paint over the formats of the days.
TEST_F(CalendarTest, MarkedDaysShowTheirColoursUnderTheApplicationSheet) {
  ASSERT_FALSE(qApp->styleSheet().isEmpty());
  calendar_->show();
  auto* view = calendar_->calendar()->findChild<QTableView*>("qt_calendar_calendarview");
  ASSERT_NE(view, nullptr);
  // The cell of the day with that number whose own colour is the given one.
  auto cellColour = [&](int day, const QColor& foreground) -> QColor {
    for (int row = 1; row < view->model()->rowCount(); ++row) {
      for (int column = 0; column < view->model()->columnCount(); ++column) {
        const QModelIndex index = view->model()->index(row, column);
        if (index.data().toString() != QString::number(day)) continue;
        if (foreground.isValid() && index.data(Qt::ForegroundRole).value<QBrush>().color() != foreground) continue;
        const QImage image = widgettest::picture(view->viewport());
        return image.pixelColor(view->visualRect(index).topLeft() + QPoint(3, 3));
      }
    }
    return QColor();
  };
  const QDate today = QDate::currentDate();
  calendar_->calendar()->setSelectedDate(today.addDays(today.day() > 15 ? -8 : 8));
  EXPECT_EQ(cellColour(today.day(), QColor(0, 255, 0)), QColor(26, 69, 85));

  calendar_->calendar()->setSelectedDate(QDate(2001, 2, 3));
  calendar_->markDate(QDate(2001, 2, 14), Qt::red);
  EXPECT_EQ(cellColour(14, QColor()), QColor(Qt::red));
  EXPECT_EQ(cellColour(15, QColor()), QColor(32, 32, 32));
}

// The picture of the view's cell of a day, found by its number among the rows from..to of the model (row 0 names
// the days of the week); an empty picture when there is none.
QImage dayCell(QTableView* view, int day, int fromRow, int toRow) {
  for (int row = fromRow; row <= toRow && row < view->model()->rowCount(); ++row) {
    for (int column = 0; column < view->model()->columnCount(); ++column) {
      const QModelIndex index = view->model()->index(row, column);
      if (index.data().toString() != QString::number(day)) continue;
      return widgettest::picture(view->viewport()).copy(view->visualRect(index).adjusted(1, 1, -1, -1));
    }
  }
  return QImage();
}

// Pixels whose lightness differs from the colour's by at least that much: the strokes of the day's number.
int strokePixels(const QImage& cell, const QColor& background, int difference) {
  int count = 0;
  for (int y = 0; y < cell.height(); ++y) {
    for (int x = 0; x < cell.width(); ++x) {
      count += std::abs(cell.pixelColor(x, y).lightness() - background.lightness()) >= difference;
    }
  }
  return count;
}

// A marked day of the next month, on the last rows of the page: the grey of other months would vanish on the
// highlight.
TEST_F(CalendarTest, MarkedDaysOfTheNextMonthStayReadable) {
  calendar_->show();
  auto* view = calendar_->calendar()->findChild<QTableView*>("qt_calendar_calendarview");
  ASSERT_NE(view, nullptr);
  calendar_->calendar()->setCurrentPage(2024, 5);
  calendar_->calendar()->setSelectedDate(QDate(2024, 5, 10));
  const QColor highlight(26, 69, 85);
  calendar_->markDate(QDate(2024, 6, 4), highlight);
  calendar_->markDate(QDate(2024, 5, 21), highlight);
  const QImage nextMonth = dayCell(view, 4, 5, 6);
  const QImage thisMonth = dayCell(view, 21, 3, 5);
  const QImage plainNextMonth = dayCell(view, 5, 5, 6);
  ASSERT_FALSE(nextMonth.isNull());
  ASSERT_FALSE(thisMonth.isNull());
  ASSERT_FALSE(plainNextMonth.isNull());
  EXPECT_EQ(nextMonth.pixelColor(2, 2), highlight);
  EXPECT_GT(strokePixels(nextMonth, highlight, 60), 8);
  // Still told apart from the page's own marked days, and an unmarked day of the next month keeps its grey.
  EXPECT_GT(strokePixels(thisMonth, highlight, 90), strokePixels(nextMonth, highlight, 90));
  EXPECT_FALSE(widgettest::hasPixel(plainNextMonth, QColor(128, 140, 146)));
}

// Disabled, every day is drawn in the disabled grey: no weekend in the day colour, no today in green.
TEST_F(CalendarTest, DisabledDaysAreAllGrey) {
  calendar_->show();
  auto* view = calendar_->calendar()->findChild<QTableView*>("qt_calendar_calendarview");
  ASSERT_NE(view, nullptr);
  calendar_->calendar()->setSelectedDate(QDate::currentDate().addDays(QDate::currentDate().day() > 15 ? -8 : 8));
  const QColor dayText(172, 172, 172), todayText(0, 255, 0), disabledText(58, 58, 58);
  const QImage enabled = widgettest::picture(view->viewport());
  EXPECT_TRUE(widgettest::hasPixel(enabled, dayText));
  EXPECT_TRUE(widgettest::hasPixel(enabled, todayText));
  calendar_->setEnabled(false);
  const QImage disabled = widgettest::picture(view->viewport());
  EXPECT_FALSE(widgettest::hasPixel(disabled, todayText));
  // The first row names the days; the dates below it are all drawn grey.
  const QRect dates(0, view->rowViewportPosition(1), disabled.width(), disabled.height());
  EXPECT_FALSE(widgettest::hasPixel(disabled, dayText, dates));
  EXPECT_TRUE(widgettest::hasPixel(disabled, disabledText, dates));
  // The month and year above the days dim with them.
  const QRect monthArea(month_->mapTo(calendar_.get(), QPoint(0, 0)), month_->size());
  EXPECT_FALSE(widgettest::hasPixel(widgettest::picture(calendar_.get()), dayText, monthArea));
}

TEST_F(CalendarTest, ButtonTextsComeFromTheLanguageTable) {
  EXPECT_EQ(first_->text(), "First");
  EXPECT_EQ(last_->text(), "Last");
  ASSERT_TRUE(zyr::Language::instance().loadWithLocale(zyr::Language::kChineseSimplified, MOVANTA_RESOURCES_DIR,
                                                       QString(), "zh_CN"));
  ZYRCalendarWidget chinese;
  const auto own = chinese.findChildren<ZYRPushButton*>(QString(), Qt::FindDirectChildrenOnly);
  ASSERT_EQ(own.size(), 2);
  EXPECT_EQ(own[0]->text(), QString::fromUtf8("\xe6\x9c\x80\xe6\x97\xa9"));
  EXPECT_FALSE(own[1]->text().isEmpty());
}

TEST_F(CalendarTest, TodayAndTheNextFourDaysAreHighlighted) {
  const QCalendarWidget* view = calendar_->calendar();
  const QDate today = QDate::currentDate();
  const QColor highlight(26, 69, 85);
  EXPECT_EQ(view->dateTextFormat(today).foreground().color(), QColor(0, 255, 0));
  EXPECT_EQ(view->dateTextFormat(today).background().color(), highlight);
  for (int day = 1; day <= 4; ++day) {
    EXPECT_EQ(view->dateTextFormat(today.addDays(day)).background().color(), highlight) << day;
  }
  EXPECT_EQ(view->dateTextFormat(today.addDays(5)).background().style(), Qt::NoBrush);
  EXPECT_EQ(view->dateTextFormat(today.addDays(-1)).background().style(), Qt::NoBrush);
  EXPECT_EQ(view->weekdayTextFormat(Qt::Sunday).foreground().color(), QColor(172, 172, 172));

  const QDate marked(2001, 2, 3);
  calendar_->markDate(marked, Qt::red);
  EXPECT_EQ(view->dateTextFormat(marked).background(), QBrush(Qt::red, Qt::SolidPattern));
}

}  // namespace
