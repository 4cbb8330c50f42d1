// Every batch tab at the smallest window, 800 × 600, in both languages: a page whose controls do
// not fit scrolls instead of cutting them. A picture of each tab is saved beside the test.
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabBar>
#include <QTabWidget>
#include <thread>

#include "MovantaWindowFixture.h"
#include "app/DeviceFeed.h"
#include "app/tree/DeviceTreeHeaderView.h"
#include "core/text/StringUtil.h"
#include "pages/DeviceSettingDlg.h"
#include "widgets/controls/ZYRLabel.h"

namespace {

using windowtest::processUntil;

class MovantaTabsLayoutTest : public windowtest::MovantaWindowTest, public ::testing::WithParamInterface<int> {};

TEST_P(MovantaTabsLayoutTest, EveryTabIsWholeOrScrollsAt800x600) {
  zyr::Language::instance().load(GetParam(), QStringLiteral(MOVANTA_RESOURCES_DIR), QString());
  writeProfile();
  window_ = std::make_unique<Movanta>();
  window_->resize(800, 600);
  window_->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
  ASSERT_EQ(window_->size(), QSize(800, 600));
  QTabWidget* tabs = window_->tabWidget();
  EXPECT_TRUE(tabs->tabBar()->usesScrollButtons()) << "ten tabs do not fit an 800-pixel window";
  const char* language = GetParam() == zyr::Language::kEnglish ? "en" : "zh";
  // Every shown column's title fits its column (the Activated one is narrow by default).
  DeviceTreeHeaderView* header = window_->treeHeader();
  for (int c = 1; c < header->count(); ++c) {
    if (header->isSectionHidden(c)) continue;
    EXPECT_GE(header->sectionSize(c), header->sectionSizeHint(c)) << "column " << c << " cuts its title";
  }
  for (int index = 0; index < tabs->count(); ++index) {
    SCOPED_TRACE(tabs->tabText(index).toStdString());
    tabs->setCurrentIndex(index);
    auto* area = qobject_cast<QScrollArea*>(tabs->currentWidget());
    ASSERT_NE(area, nullptr) << "each page sits in a scroll area";
    QWidget* page = window_->currentPage();
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(processUntil([&] { return page->isVisible(); }));
    // Every shown control of the page lies on the page, which is at least the visible area; what
    // does not fit the area is reached by its scroll bars.
    for (QObject* object : page->children()) {
      auto* control = qobject_cast<QWidget*>(object);
      if (!control || control->isHidden() || control->isWindow()) continue;
      EXPECT_TRUE(page->rect().contains(control->geometry()))
          << control->objectName().toStdString() << " reaches beyond its page";
    }
    // The scroll bars follow the page's size in a queued layout pass.
    const auto barsFit = [&] {
      const QSize room = area->viewport()->size();
      return area->horizontalScrollBar()->maximum() == std::max(0, page->width() - room.width()) &&
             area->verticalScrollBar()->maximum() == std::max(0, page->height() - room.height());
    };
    EXPECT_TRUE(processUntil(barsFit, 2000)) << page->width() << "x" << page->height() << " in "
                                             << area->viewport()->width() << "x" << area->viewport()->height();
    // Rows of fields start at one line: the settings file page's two fields.
    if (page == window_->settingPage()) {
      auto* importField = page->findChild<QWidget*>(QStringLiteral("editProfile"));
      auto* exportField = page->findChild<QWidget*>(QStringLiteral("editOutDir"));
      ASSERT_TRUE(importField && exportField);
      EXPECT_EQ(importField->geometry().left(), exportField->geometry().left());
    }
    // Password fields hold a long password inside their box.
    for (QLineEdit* field : page->findChildren<QLineEdit*>()) {
      if (field->echoMode() != QLineEdit::Password || !field->isVisible()) continue;
      field->setText(QStringLiteral("Abcdefgh1!Abcdefgh1!"));
    }
    const QString name = QStringLiteral("tab-%1-%2-800x600").arg(index).arg(QLatin1String(language));
    savePicture(name.toLatin1().constData());
  }
}

// Four-digit counts read whole at the smallest window: each counter is as wide as its text, and
// the counters, their caption and the Same button do not overlap.
TEST_P(MovantaTabsLayoutTest, FourDigitCountsReadWholeAt800x600) {
  zyr::Language::instance().load(GetParam(), QStringLiteral(MOVANTA_RESOURCES_DIR), QString());
  writeProfile();
  window_ = std::make_unique<Movanta>();
  window_->resize(800, 600);
  window_->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
  constexpr int kDevices = 1200;
  std::thread search([&] {
    for (int i = 0; i < kDevices; ++i) {
      auto record = std::make_shared<_device_s_info_>();
      const std::string mac = QStringLiteral("00:16:5E:%1:%2:%3")
                                  .arg((i >> 16) & 0xFF, 2, 16, QLatin1Char('0'))
                                  .arg((i >> 8) & 0xFF, 2, 16, QLatin1Char('0'))
                                  .arg(i & 0xFF, 2, 16, QLatin1Char('0'))
                                  .toUpper()
                                  .toStdString();
      zyr::strCopy(record->key, sizeof record->key, mac.c_str());
      zyr::strCopy(record->devName, sizeof record->devName, "cam");
      zyr::strCopy(record->ip, sizeof record->ip, "127.0.0.2");
      zyr::strCopy(record->productSeries, sizeof record->productSeries, "IPC");
      zyr::strCopy(record->productModel, sizeof record->productModel, "IPC-3240");
      zyr::strCopy(record->softwareVer, sizeof record->softwareVer, "5.2.0");
      record->activated = 1;
      window_->deviceFeed().Update(SEARCH_INFO{SEARCH_INFO::kFound, record}, nullptr);
    }
  });
  search.join();
  ASSERT_TRUE(processUntil([&] { return window_->totalRows() == kDevices; }, 30000)) << window_->totalRows();
  window_->findChild<QAbstractButton*>(QStringLiteral("allButton"))->click();
  ASSERT_TRUE(processUntil([&] { return window_->checkedRows() == kDevices; }));
  const auto label = [&](const char* name) { return window_->findChild<ZYRLabel*>(QLatin1String(name)); };
  ZYRLabel* const total = label("totalCount");
  ZYRLabel* const checked = label("checkedCount");
  ZYRLabel* const caption = label("chosenCaption");
  ASSERT_TRUE(total && checked && caption);
  for (ZYRLabel* counter : {total, checked}) {
    EXPECT_EQ(counter->text(), QString::number(kDevices));
    EXPECT_GE(counter->width(), counter->fontMetrics().horizontalAdvance(counter->text()))
        << counter->objectName().toStdString() << " cuts its count";
  }
  EXPECT_LE(checked->geometry().right(), total->geometry().left()) << "the counts overlap";
  EXPECT_LE(caption->geometry().right(), checked->geometry().left());
  const QRect same = window_->findChild<QWidget*>(QStringLiteral("sameButton"))->geometry();
  EXPECT_LE(same.right(), caption->geometry().left()) << "the caption lies over the Same button";
}

INSTANTIATE_TEST_SUITE_P(Languages, MovantaTabsLayoutTest,
                         ::testing::Values(zyr::Language::kEnglish, zyr::Language::kChineseSimplified),
                         [](const auto& row) { return row.param == zyr::Language::kEnglish ? "en" : "zh"; });

}  // namespace
