// The device tree of the real window: search events to rows, the MAC index, sorting, the saved
// column settings, the column filters and the batch frame with its result reporting. Events are
// fed to the window's search observer from a worker thread, as the search thread does.
#include <QAction>
#include <QMenu>
#include <cstring>

#include "MovantaWindowFixture.h"
#include "app/batches/BatchOperation.h"
#include "app/filter/DeviceNameFilterMenu.h"
#include "app/filter/DeviceTypeFilterMenu.h"
#include "app/filter/IPFilterMenu.h"
#include "app/filter/MacFilterMenu.h"
#include "app/model/ResultCodes.h"
#include "app/tree/DeviceTreeHeaderView.h"
#include "device/upgrade/UpgradeManager.h"
#include "widgets/edits/AddrPartsEdit.h"
#include "widgets/controls/ZYRCheckBox.h"
#include "widgets/edits/ZYRLineEdit.h"

namespace {

using windowtest::MovantaWindowTest;
using windowtest::processUntil;
namespace dc = devicecolumns;

struct Device {
  std::string mac;
  std::string name;
  std::string ip;
  std::string series = "IPC";
  std::string version = "5.0.9";
  bool activated = true;
};

DeviceSearchRecordPtr searchRecord(const Device& device) {
  auto record = std::make_shared<_device_s_info_>();
  std::strncpy(record->key, device.mac.c_str(), sizeof(record->key) - 1);
  std::strncpy(record->devName, device.name.c_str(), sizeof(record->devName) - 1);
  std::strncpy(record->ip, device.ip.c_str(), sizeof(record->ip) - 1);
  std::strncpy(record->ip2, device.ip.c_str(), sizeof(record->ip2) - 1);
  std::strncpy(record->productSeries, device.series.c_str(), sizeof(record->productSeries) - 1);
  std::strncpy(record->softwareVer, device.version.c_str(), sizeof(record->softwareVer) - 1);
  record->activated = device.activated ? 1 : 0;
  record->build = -1;
  record->dataPort = 9008;
  record->httpPort = 80;
  return record;
}

class MovantaTreeTest : public MovantaWindowTest {
 protected:
  void SetUp() override {
    MovantaWindowTest::SetUp();
    writeProfile();
  }
  void makeWindow() { window_ = std::make_unique<Movanta>(); }

  // Hands the events to the window from another thread and waits until the GUI thread took them.
  void feed(const std::vector<std::pair<int, Device>>& events) {
    std::thread search([&] {
      for (const auto& [type, device] : events) {
        SEARCH_INFO info;
        info.type = type;
        info.device = searchRecord(device);
        window_->deviceFeed().Update(info, nullptr);
      }
    });
    search.join();
    // One marker row, then its removal, proves every earlier event was taken in order.
    SEARCH_INFO marker;
    marker.type = SEARCH_INFO::kFound;
    marker.device = searchRecord({"FE:FE:FE:FE:FE:FE", "marker", "1.1.1.1"});
    window_->deviceFeed().Update(marker, nullptr);
    ASSERT_TRUE(processUntil([&] { return window_->findItemByMac("FE:FE:FE:FE:FE:FE") != nullptr; }));
    marker.type = SEARCH_INFO::kRemoved;
    window_->deviceFeed().Update(marker, nullptr);
    ASSERT_TRUE(processUntil([&] { return window_->findItemByMac("FE:FE:FE:FE:FE:FE") == nullptr; }));
  }
  void found(const std::vector<Device>& devices) {
    std::vector<std::pair<int, Device>> events;
    for (const Device& device : devices) events.emplace_back(SEARCH_INFO::kFound, device);
    feed(events);
  }
  QStringList namesInOrder() const {
    QStringList names;
    VistaTreeWidget* tree = window_->deviceTree();
    for (int i = 0; i < tree->topLevelItemCount(); ++i) names << tree->topLevelItem(i)->text(dc::kName);
    return names;
  }
  QStringList shownNames() const {
    QStringList names;
    VistaTreeWidget* tree = window_->deviceTree();
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
      if (!tree->topLevelItem(i)->isHidden()) names << tree->topLevelItem(i)->text(dc::kName);
    return names;
  }
  void tick(const std::string& mac) {
    window_->findItemByMac(QString::fromStdString(mac))->setCheckState(dc::kCheck, Qt::Checked);
  }
};

const Device kA{"00:11:22:33:44:0A", "Cam-A", "10.0.0.10"};
const Device kB{"00:11:22:33:44:0B", "mycam", "10.0.0.9"};
const Device kC{"00:11:22:33:44:0C", "rec", "192.168.1.1", "NVR"};
const Device kD{"00:11:22:33:44:0D", "Cam-D", "9.1.1.1"};

// ---- search events to rows ----

struct EventStep {
  const char* what;
  int type;
  Device device;
  bool upgrading;    // the device has an upgrade task when the event arrives
  QStringList rows;  // names top to bottom afterwards
};

TEST_F(MovantaTreeTest, SearchEventsBecomeRows) {
  makeWindow();
  Device renamed = kA;
  renamed.name = "Cam-A2";
  const std::vector<EventStep> steps = {
      {"found A", SEARCH_INFO::kFound, kA, false, {"Cam-A"}},
      {"found B goes on top", SEARCH_INFO::kFound, kB, false, {"mycam", "Cam-A"}},
      {"changed A stays in place", SEARCH_INFO::kChanged, renamed, false, {"mycam", "Cam-A2"}},
      {"found A again is an update", SEARCH_INFO::kFound, renamed, false, {"mycam", "Cam-A2"}},
      {"gone B", SEARCH_INFO::kRemoved, kB, false, {"Cam-A2"}},
      {"gone A while it upgrades keeps its row", SEARCH_INFO::kRemoved, renamed, true, {"Cam-A2"}},
      {"found B again goes on top", SEARCH_INFO::kFound, kB, false, {"mycam", "Cam-A2"}},
      {"gone for an unknown device", SEARCH_INFO::kRemoved, kD, false, {"mycam", "Cam-A2"}},
  };
  for (const EventStep& step : steps) {
    SCOPED_TRACE(step.what);
    if (step.upgrading) {
      auto info = std::make_shared<zyr::DeviceInfo>();
      info->mac = step.device.mac;
      ASSERT_TRUE(UpgradeManager::instance().addTask(info, "admin", "pw", 0, 0));
    }
    feed({{step.type, step.device}});
    UpgradeManager::instance().takeTask(step.device.mac);
    EXPECT_EQ(namesInOrder(), step.rows);
    EXPECT_EQ(window_->totalRows(), step.rows.size());
  }
  EXPECT_NE(window_->findDeviceByMac(QString::fromStdString(kA.mac)), nullptr) << "the upgrading device stays listed";
}

// The window takes a burst that came in at once in one pass; it must end as if the events had
// come one by one.
struct BurstCase {
  const char* what;
  std::vector<std::pair<int, Device>> events;
  QStringList rows;  // names top to bottom afterwards
};

TEST_F(MovantaTreeTest, ABurstEndsAsItsEventsOneByOne) {
  Device renamed = kA;
  renamed.name = "Cam-A2";
  const std::vector<BurstCase> cases = {
      {"new rows newest on top",
       {{SEARCH_INFO::kFound, kA}, {SEARCH_INFO::kFound, kB}, {SEARCH_INFO::kFound, kD}},
       {"Cam-D", "mycam", "Cam-A"}},
      {"a new row changes in place",
       {{SEARCH_INFO::kFound, kA}, {SEARCH_INFO::kFound, kB}, {SEARCH_INFO::kChanged, renamed}},
       {"mycam", "Cam-A2"}},
      {"a new row goes",
       {{SEARCH_INFO::kFound, kA}, {SEARCH_INFO::kFound, kB}, {SEARCH_INFO::kRemoved, kA}},
       {"mycam"}},
      {"found after a removal",
       {{SEARCH_INFO::kFound, kA}, {SEARCH_INFO::kRemoved, kA}, {SEARCH_INFO::kFound, kD}, {SEARCH_INFO::kFound, kA}},
       {"Cam-A", "Cam-D"}},
  };
  for (const BurstCase& burst : cases) {
    SCOPED_TRACE(burst.what);
    makeWindow();
    feed(burst.events);
    EXPECT_EQ(namesInOrder(), burst.rows);
    EXPECT_EQ(window_->totalRows(), burst.rows.size());
    for (int i = 0; i < window_->deviceTree()->topLevelItemCount(); ++i) {
      QTreeWidgetItem* row = window_->deviceTree()->topLevelItem(i);
      EXPECT_EQ(window_->findItemByMac(row->data(dc::kCheck, Qt::UserRole).toString()), row);
    }
    window_.reset();
  }
}

TEST_F(MovantaTreeTest, RowsAreFoundByMacInAnyCaseAndForm) {
  makeWindow();
  found({{"aa:bb:cc:dd:ee:0f", "lower", "10.1.1.1"}});
  for (const char* mac : {"AA:BB:CC:DD:EE:0F", "aa:bb:cc:dd:ee:0f", "Aa-Bb-Cc-Dd-Ee-0F", "AABBCCDDEE0F"}) {
    QTreeWidgetItem* row = window_->findItemByMac(QLatin1String(mac));
    ASSERT_NE(row, nullptr) << mac;
    EXPECT_EQ(row->data(dc::kCheck, Qt::UserRole).toString(), QStringLiteral("AA:BB:CC:DD:EE:0F"));
  }
  EXPECT_EQ(window_->findItemByMac(QStringLiteral("AA:BB:CC:DD:EE:00")), nullptr);
  EXPECT_EQ(window_->findItemByMac(QString()), nullptr);
}

TEST_F(MovantaTreeTest, TheLastDeviceOfATypeTakesItsFilterEntryAlong) {
  makeWindow();
  Device secondNvr = kC;
  secondNvr.mac = "00:11:22:33:44:1C";
  found({kA, kC, secondNvr});
  const QString nvr = window_->findItemByMac(QString::fromStdString(kC.mac))->text(dc::kType);
  ASSERT_NE(window_->typeFilterMenu()->typeAction(nvr), nullptr);
  feed({{SEARCH_INFO::kRemoved, kC}});
  EXPECT_NE(window_->typeFilterMenu()->typeAction(nvr), nullptr) << "another NVR keeps the entry";
  feed({{SEARCH_INFO::kRemoved, secondNvr}});
  EXPECT_EQ(window_->typeFilterMenu()->typeAction(nvr), nullptr);
}

// ---- sorting ----

TEST_F(MovantaTreeTest, HeaderPressesSortByColumnMeaning) {
  makeWindow();
  found({kA, kB, kC, kD});
  DeviceTreeHeaderView* header = window_->treeHeader();
  header->sortOnPress(dc::kIp);
  EXPECT_EQ(namesInOrder(), (QStringList{"rec", "Cam-A", "mycam", "Cam-D"})) << "first press: descending";
  header->sortOnPress(dc::kIp);
  EXPECT_EQ(namesInOrder(), (QStringList{"Cam-D", "mycam", "Cam-A", "rec"})) << "10.0.0.9 before 10.0.0.10";
  header->sortOnPress(dc::kName);
  EXPECT_EQ(namesInOrder(), (QStringList{"rec", "mycam", "Cam-D", "Cam-A"})) << "case-sensitive text order";
  // The sort holds through a filter change, both when rows go and when they come back.
  const auto setName = [&](bool on, const QString& text) {
    window_->nameFilterMenu()->enableBox()->setChecked(on);
    window_->nameFilterMenu()->editor()->setText(text);
    window_->nameFilterMenu()->slot_enter();
  };
  setName(true, "am");
  EXPECT_EQ(namesInOrder(), (QStringList{"mycam", "Cam-D", "Cam-A"})) << "a filter kept the sort";
  setName(false, "am");
  EXPECT_EQ(namesInOrder(), (QStringList{"rec", "mycam", "Cam-D", "Cam-A"})) << "the filter's end kept the sort";
}

// ---- column settings ----

TEST_F(MovantaTreeTest, ColumnSettingsAreSavedAfterAPauseAndRestored) {
  makeWindow();
  VistaTreeWidget* tree = window_->deviceTree();
  DeviceTreeHeaderView* header = window_->treeHeader();
  EXPECT_EQ(header->columnAction(dc::kCheck), nullptr) << "the check-box column has no menu entry";
  EXPECT_FALSE(Movanta::saveColumnVisible(dc::kCheck, false));

  tree->setColumnWidth(dc::kIp, 222);
  header->columnAction(dc::kHttpPort)->trigger();         // show
  header->columnAction(dc::kSoftwareVersion)->trigger();  // hide
  EXPECT_FALSE(tree->isColumnHidden(dc::kHttpPort));
  EXPECT_TRUE(tree->isColumnHidden(dc::kSoftwareVersion));
  EXPECT_TRUE(window_->hasPendingColumnSettings());
  EXPECT_EQ(zyr::userIniFile().readInt("width", -1, "LIST_COLUMN_04"), -1) << "nothing written during the pause";
  ASSERT_TRUE(processUntil([&] { return !window_->hasPendingColumnSettings(); }, 5000));
  EXPECT_EQ(zyr::userIniFile().readInt("width", -1, "LIST_COLUMN_04"), 222);

  // Unticking every entry leaves the last one shown and reported visible.
  for (int c = 1; c < dc::kCount; ++c) {
    QAction* action = header->columnAction(c);
    if (action->isChecked()) action->trigger();
  }
  int shown = 0;
  for (int c = 1; c < dc::kCount; ++c) shown += !tree->isColumnHidden(c);
  EXPECT_EQ(shown, 1);
  EXPECT_FALSE(tree->isColumnHidden(dc::kCheck));
  // Changes still waiting are written by the shut-down.
  header->columnAction(dc::kMac)->trigger();
  window_->destroy();
  EXPECT_TRUE(zyr::userIniFile().readBool("visible", false, "LIST_COLUMN_11"));
  window_.reset();

  makeWindow();
  tree = window_->deviceTree();
  EXPECT_TRUE(tree->isColumnHidden(dc::kIp)) << "hidden through the menu";
  window_->treeHeader()->columnAction(dc::kIp)->trigger();
  EXPECT_EQ(tree->columnWidth(dc::kIp), 222) << "shown again with its stored width";
  EXPECT_FALSE(tree->isColumnHidden(dc::kMac));
  EXPECT_TRUE(tree->isColumnHidden(dc::kSoftwareVersion));
  EXPECT_FALSE(tree->isColumnHidden(dc::kCheck));
}

// ---- filters ----

TEST_F(MovantaTreeTest, FiltersHideAndShowRowsKeepingTicksAndCounts) {
  makeWindow();
  found({kA, kB, kC, kD});
  tick(kA.mac);
  tick(kB.mac);
  ASSERT_EQ(window_->checkedRows(), 2);
  const auto setName = [&](bool on, const QString& text) {
    window_->nameFilterMenu()->enableBox()->setChecked(on);
    window_->nameFilterMenu()->editor()->setText(text);
    window_->nameFilterMenu()->slot_enter();
  };
  const auto setRange = [&](RangeFilterMenu* menu, bool on, const QString& start, const QString& end) {
    menu->enableBox()->setChecked(on);
    menu->startEditor()->setText(start);
    menu->endEditor()->setText(end);
    menu->slot_enter();
  };
  struct Case {
    const char* what;
    std::function<void()> apply;
    QStringList shown;
    int checked;
  };
  const std::vector<Case> cases = {
      {"name cam is case-sensitive", [&] { setName(true, "cam"); }, {"mycam"}, 1},
      {"name off", [&] { setName(false, "cam"); }, {"Cam-D", "rec", "mycam", "Cam-A"}, 2},
      {"IPv4 range", [&] { setRange(window_->ipFilterMenu(), true, "10.0.0.0", "10.0.0.255"); }, {"mycam", "Cam-A"}, 2},
      {"IPv4 range with its end empty is ignored",
       [&] { setRange(window_->ipFilterMenu(), true, "10.0.0.0", ""); },
       {"Cam-D", "rec", "mycam", "Cam-A"},
       2},
      {"MAC range",
       [&] { setRange(window_->macFilterMenu(), true, "00:11:22:33:44:0B", "00:11:22:33:44:0C"); },
       {"rec", "mycam"},
       1},
      {"MAC range off",
       [&] { setRange(window_->macFilterMenu(), false, "", ""); },
       {"Cam-D", "rec", "mycam", "Cam-A"},
       2},
      {"type",
       [&] {
         window_->typeFilterMenu()
             ->typeAction(window_->findItemByMac(QString::fromStdString(kC.mac))->text(dc::kType))
             ->trigger();
       },
       {"rec"},
       0},
      {"all types", [&] { window_->typeFilterMenu()->allAction()->trigger(); }, {"Cam-D", "rec", "mycam", "Cam-A"}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.apply();
    EXPECT_EQ(shownNames(), c.shown);
    EXPECT_EQ(window_->totalRows(), c.shown.size());
    EXPECT_EQ(window_->checkedRows(), c.checked);
  }
  EXPECT_EQ(window_->findItemByMac(QString::fromStdString(kA.mac))->checkState(dc::kCheck), Qt::Checked)
      << "a tick survives its row being hidden";

  // A device found while a filter is set gets its row only shown when it passes.
  setName(true, "Cam");
  found({{"00:11:22:33:44:0E", "other", "10.0.0.1"}, {"00:11:22:33:44:0F", "Cam-F", "10.0.0.2"}});
  EXPECT_EQ(shownNames(), (QStringList{"Cam-F", "Cam-D", "Cam-A"}));
}

TEST_F(MovantaTreeTest, RowsTheFiltersHideChangeAndGoLikeShownOnes) {
  makeWindow();
  found({kA, kB, kD});
  const auto setName = [&](bool on, const QString& text) {
    window_->nameFilterMenu()->enableBox()->setChecked(on);
    window_->nameFilterMenu()->editor()->setText(text);
    window_->nameFilterMenu()->slot_enter();
  };
  tick(kB.mac);
  setName(true, "Cam");
  ASSERT_EQ(shownNames(), (QStringList{"Cam-D", "Cam-A"}));
  Device renamed = kA;
  renamed.name = "mycam-A";
  Device back = kB;
  back.name = "Cam-B";
  struct Step {
    const char* what;
    int type;
    Device device;
    QStringList shown;
    int checked;
  };
  const std::vector<Step> steps = {
      {"a change hides a shown row", SEARCH_INFO::kChanged, renamed, {"Cam-D"}, 0},
      {"a change shows a hidden row at the top, still ticked", SEARCH_INFO::kChanged, back, {"Cam-B", "Cam-D"}, 1},
      {"a hidden row goes", SEARCH_INFO::kRemoved, renamed, {"Cam-B", "Cam-D"}, 1},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    feed({{step.type, step.device}});
    EXPECT_EQ(shownNames(), step.shown);
    EXPECT_EQ(window_->totalRows(), step.shown.size());
    EXPECT_EQ(window_->checkedRows(), step.checked);
  }
  EXPECT_EQ(window_->findItemByMac(QString::fromStdString(kA.mac)), nullptr);
  setName(false, QString());
  EXPECT_EQ(shownNames(), (QStringList{"Cam-D", "Cam-B"})) << "all rows back, newest first";
  EXPECT_EQ(window_->findItemByMac(QString::fromStdString(kB.mac))->checkState(dc::kCheck), Qt::Checked);
}

// ---- the batch frame ----

class TestBatch : public BatchOperation {
 public:
  TestBatch(Movanta* window, int kind, int code) : window_(window), kind_(kind), code_(code) {}
  int kind() const override { return kind_; }
  QString pageCheck() override { return pageError_; }
  bool holdsBusy() const override { return true; }
  void send(const _update_Info& entry) override {
    sent_.push_back(entry.mac);
    MOVANTA::CFG_BLOCK_DATA data;
    data.kind = MOVANTA::kCfgBatchStep;
    std::memcpy(data.mac, entry.mac, strnlen(entry.mac, sizeof(data.mac) - 1));
    data.dataLength = 4;
    data.value = code_;
    // The reply comes on a session thread.
    std::thread([window = window_, data] { window->deviceFeed().Update(data, nullptr); }).join();
  }
  QString pageError_;
  std::vector<std::string> sent_;

 private:
  Movanta* window_;
  int kind_;
  int code_;
};

struct ResultCase {
  int code;
  const char* key;  // nullptr: empty text
  const char* icon;
};

class MovantaBatchResultTest : public MovantaTreeTest, public ::testing::WithParamInterface<ResultCase> {};

TEST_P(MovantaBatchResultTest, EachResultCodeReachesItsRow) {
  const ResultCase& c = GetParam();
  makeWindow();
  window_->setBatchUserPassword(QStringLiteral("admin"), QStringLiteral("secret"));
  found({kA, kB});
  tick(kA.mac);
  TestBatch batch(window_.get(), 3, c.code);
  ASSERT_TRUE(window_->runBatch(batch));
  EXPECT_TRUE(window_->isBusy());
  ASSERT_TRUE(processUntil([&] { return !window_->isBusy(); })) << "the only step ends the busy state";
  QTreeWidgetItem* row = window_->findItemByMac(QString::fromStdString(kA.mac));
  EXPECT_EQ(row->text(dc::kResult), c.key ? zyr::Language::instance().text(c.key) : QString());
  EXPECT_EQ(row->data(dc::kStatus, Qt::UserRole).toString(), QLatin1String(c.icon));
  EXPECT_TRUE(window_->findItemByMac(QString::fromStdString(kB.mac))->text(dc::kResult).isEmpty());
  EXPECT_EQ(window_->doneCount(), 1);
}

std::vector<ResultCase> resultCases() {
  std::vector<ResultCase> cases;
  for (int code = -3; code <= 16; ++code)
    cases.push_back({code, resultcodes::resultKey(code), code == 2 ? kResultSuccessIcon : kResultFailIcon});
  return cases;
}
INSTANTIATE_TEST_SUITE_P(Codes, MovantaBatchResultTest, ::testing::ValuesIn(resultCases()));

TEST_F(MovantaTreeTest, TheBatchFrameChecksBeforeItSends) {
  makeWindow();
  Device locked = kD;
  locked.version = "5.1.0";
  locked.activated = false;
  Device older = kB;
  older.version = "5.0.9";
  older.activated = false;
  found({kA, older, kC, locked});
  TestBatch batch(window_.get(), 3, 2);

  window_->setBatchUserPassword(QStringLiteral("admin"), QString());
  EXPECT_FALSE(window_->runBatch(batch));
  tick(kA.mac);
  EXPECT_FALSE(window_->runBatch(batch));
  window_->setBatchUserPassword(QStringLiteral("admin"), QStringLiteral("secret"));
  batch.pageError_ = QStringLiteral("IDCS_INCOMPLETE_INFO");
  EXPECT_FALSE(window_->runBatch(batch));
  const QString error = zyr::Language::instance().text("IDCS_ERROR") + QStringLiteral(": ");
  EXPECT_EQ(messages_, (QStringList{error + zyr::Language::instance().text("IDCS_CHOOSE_DEVICE"),
                                    error + zyr::Language::instance().text("IDCS_USER_PWD_EMPTY"),
                                    error + zyr::Language::instance().text("IDCS_INCOMPLETE_INFO")}));
  EXPECT_TRUE(batch.sent_.empty());

  batch.pageError_.clear();
  tick(older.mac);
  tick(kC.mac);
  tick(locked.mac);
  ASSERT_TRUE(window_->runBatch(batch));
  EXPECT_EQ(batch.sent_, (std::vector<std::string>{older.mac, kA.mac})) << "the NVR is left out, 5.1.0 is refused";
  EXPECT_EQ(window_->findItemByMac(QString::fromStdString(locked.mac))->text(dc::kResult),
            zyr::Language::instance().text("IDCS_DEVICE_NOT_ACTIVATED"));
  ASSERT_TRUE(processUntil([&] { return !window_->isBusy(); }));
  EXPECT_EQ(window_->doneCount(), window_->expectedCount());
}

TEST_F(MovantaTreeTest, APreviewResultChangesOnlyItsOwnRow) {
  makeWindow();
  found({kA, kB});
  window_->setItemResult(window_->findItemByMac(QString::fromStdString(kB.mac)), QString(), QStringLiteral("mine"));
  MOVANTA::CFG_BLOCK_DATA data;
  data.kind = MOVANTA::kCfgPreviewResult;
  std::strncpy(data.mac, "00:11:22:33:44:0a", sizeof(data.mac) - 1);
  data.value = 5;
  window_->deviceFeed().Update(data, nullptr);
  ASSERT_TRUE(processUntil(
      [&] { return !window_->findItemByMac(QString::fromStdString(kA.mac))->text(dc::kResult).isEmpty(); }));
  EXPECT_EQ(window_->findItemByMac(QString::fromStdString(kA.mac))->text(dc::kResult),
            zyr::Language::instance().text("IDCS_CONNECT_FAIL"));
  EXPECT_EQ(window_->findItemByMac(QString::fromStdString(kB.mac))->text(dc::kResult), QStringLiteral("mine"));
}

TEST_F(MovantaTreeTest, SetResultFromAWorkerWaitsForTheGuiThread) {
  makeWindow();
  found({kA});
  std::thread([&] { window_->setResultSuccess(QStringLiteral("00-11-22-33-44-0a"), QStringLiteral("done")); }).join();
  QTreeWidgetItem* row = window_->findItemByMac(QString::fromStdString(kA.mac));
  EXPECT_TRUE(row->text(dc::kResult).isEmpty()) << "not before the GUI thread runs the closure";
  ASSERT_TRUE(processUntil([&] { return row->text(dc::kResult) == QStringLiteral("done"); }));
  EXPECT_EQ(row->data(dc::kStatus, Qt::UserRole).toString(), QLatin1String(kResultSuccessIcon));
}

}  // namespace
