#include <gtest/gtest.h>

#include <QCalendarWidget>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QTextCharFormat>

#include "core/Language.h"
#include "widgets/ZYRCalendarWidget.h"

namespace {

class CalendarTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(
        zyr::Language::instance().loadWithLocale(zyr::Language::kEnglish, MOVANTA_RESOURCES_DIR, QString(), "en_US"));
    calendar_ = std::make_unique<ZYRCalendarWidget>();
    calendar_->resize(300, 330);
    left_ = calendar_->findChild<QPushButton*>("leftButton");
    right_ = calendar_->findChild<QPushButton*>("righButton");
    month_ = calendar_->findChild<QLabel*>("monthShown");
    year_ = calendar_->findChild<QLabel*>("yearShown");
    const auto own = calendar_->findChildren<QPushButton*>(QString(), Qt::FindDirectChildrenOnly);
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

  std::unique_ptr<ZYRCalendarWidget> calendar_;
  QPushButton* left_ = nullptr;
  QPushButton* right_ = nullptr;
  QLabel* month_ = nullptr;
  QLabel* year_ = nullptr;
  QPushButton* first_ = nullptr;
  QPushButton* last_ = nullptr;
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

TEST_F(CalendarTest, ButtonTextsComeFromTheLanguageTable) {
  EXPECT_EQ(first_->text(), "First");
  EXPECT_EQ(last_->text(), "Last");
  ASSERT_TRUE(zyr::Language::instance().loadWithLocale(zyr::Language::kChineseSimplified, MOVANTA_RESOURCES_DIR,
                                                       QString(), "zh_CN"));
  ZYRCalendarWidget chinese;
  const auto own = chinese.findChildren<QPushButton*>(QString(), Qt::FindDirectChildrenOnly);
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
