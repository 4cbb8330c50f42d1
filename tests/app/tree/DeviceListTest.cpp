// The device list: whatever is added, changed, filtered, held or removed, every record has exactly
// one row, every row one record, the tree shows exactly the rows the filters pass, and a device
// that goes leaves every index.
#include <gtest/gtest.h>

#include <QTreeWidget>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "app/model/DeviceColumns.h"
#include "app/model/DeviceFilter.h"
#include "app/model/MacKey.h"
#include "app/tree/DeviceList.h"
#include "app/tree/VistaTreeWidgetItem.h"

namespace {

namespace dc = devicecolumns;

enum class Op { kPut, kTick, kFilterIp, kClearFilters, kRemove, kHold, kRelease, kClear, kKeepName };

struct Step {
  Op op;
  std::string mac;  // kFilterIp: the range's start
  std::string name;
  std::string ip;  // kFilterIp: the range's end
};

struct ListCase {
  const char* what;
  std::vector<Step> steps;
  std::vector<std::string> treeNames;  // newest first
  std::set<std::string> hiddenNames;
  int checked;
  std::vector<std::string> absent;  // MACs no index may know, in any form
};

void PrintTo(const ListCase& c, std::ostream* out) { *out << c.what; }

QString q(const std::string& text) { return QString::fromStdString(text); }

OnliveDeviceInfoPtr recordOf(const Step& step) {
  auto record = std::make_shared<_DEVICE_ONLIVE_INFO_>();
  record->mac = q(step.mac);
  record->devName = q(step.name);
  record->ip = q(step.ip);
  return record;
}

class DeviceListTest : public ::testing::TestWithParam<ListCase> {
 protected:
  DeviceListTest() { tree_.setColumnCount(dc::kCount); }

  void run(const Step& step) {
    switch (step.op) {
      case Op::kPut:
        list_.put(recordOf(step));
        break;
      case Op::kTick:
        list_.row(q(step.mac))->setCheckState(dc::kCheck, Qt::Checked);
        list_.recount();
        break;
      case Op::kFilterIp:
        filter_.setIpRange(q(step.mac), q(step.ip));
        list_.refilter();
        break;
      case Op::kClearFilters:
        filter_.clear(DeviceFilter::kClearAllButMac);
        list_.refilter();
        break;
      case Op::kRemove:
        list_.remove(q(step.mac));
        break;
      case Op::kHold:
        list_.holdNewRows(true);
        break;
      case Op::kRelease:
        list_.holdNewRows(false);
        break;
      case Op::kClear:
        list_.clear();
        break;
      case Op::kKeepName:
        list_.setName(q(step.mac), q(step.name));
        break;
    }
  }

  // Every index agrees with every other one.
  void expectConsistent(const char* what, std::size_t step) {
    SCOPED_TRACE(std::string(what) + ", after step " + std::to_string(step));
    std::size_t rows = 0;
    std::set<QTreeWidgetItem*> seen;
    list_.forEachRow([&](const QString& mac, QTreeWidgetItem* row) {
      ++rows;
      EXPECT_TRUE(seen.insert(row).second) << "a row listed twice";
      EXPECT_EQ(mac, macKey(mac)) << "row keys are in the one form";
      EXPECT_EQ(list_.row(mac), row) << mac.toStdString();
      const OnliveDeviceInfoPtr record = list_.record(mac);
      EXPECT_TRUE(record) << "a row without a record: " << mac.toStdString();
      if (!record) return true;
      const bool inTree = row->treeWidget() == &tree_;
      EXPECT_EQ(inTree, !filter_.isFilteredOut(*record)) << mac.toStdString();
      EXPECT_EQ(VistaTreeWidgetItem::isShownRow(row), inTree) << mac.toStdString();
      return true;
    });
    int records = 0;
    list_.records().forEach([&](const OnliveDeviceInfoPtr& record) {
      ++records;
      EXPECT_NE(list_.row(record->mac), nullptr) << "a record without a row: " << record->mac.toStdString();
    });
    EXPECT_EQ(static_cast<std::size_t>(records), list_.records().size());
    if (list_.holdsNewRows()) return;
    EXPECT_EQ(rows, static_cast<std::size_t>(records));
    EXPECT_EQ(list_.shownCount(), tree_.topLevelItemCount());
  }

  QTreeWidget tree_;
  DeviceFilter filter_;
  DeviceList list_{tree_, filter_};
};

TEST_P(DeviceListTest, TheIndexesStayInStep) {
  const ListCase& c = GetParam();
  for (std::size_t i = 0; i < c.steps.size(); ++i) {
    run(c.steps[i]);
    expectConsistent(c.what, i);
  }
  std::vector<std::string> treeNames;
  for (int i = 0; i < tree_.topLevelItemCount(); ++i)
    treeNames.push_back(tree_.topLevelItem(i)->text(dc::kName).toStdString());
  EXPECT_EQ(treeNames, c.treeNames) << c.what;
  std::set<std::string> hidden;
  list_.forEachRow([&](const QString&, QTreeWidgetItem* row) {
    if (row->treeWidget() != &tree_) hidden.insert(row->text(dc::kName).toStdString());
    return true;
  });
  EXPECT_EQ(hidden, c.hiddenNames) << c.what;
  EXPECT_EQ(list_.checkedCount(), c.checked) << c.what;
  for (const std::string& mac : c.absent) {
    QString lowerDashes = q(mac).toLower();
    lowerDashes.replace(u':', u'-');
    for (const QString& form : {q(mac), lowerDashes}) {
      EXPECT_EQ(list_.row(form), nullptr) << c.what << ": " << form.toStdString();
      EXPECT_EQ(list_.record(form), nullptr) << c.what << ": " << form.toStdString();
      EXPECT_EQ(list_.records().findFromAnyThread(form), nullptr) << c.what << ": " << form.toStdString();
    }
  }
}

constexpr const char* kA = "00:16:5E:00:10:0A";
constexpr const char* kB = "00:16:5E:00:10:0B";
constexpr const char* kC = "00:16:5E:00:10:0C";

// Three devices found one after the other, then the case's own steps.
std::vector<Step> afterThreeFound(std::vector<Step> then) {
  std::vector<Step> steps = {
      {Op::kPut, kA, "A", "10.0.0.1"}, {Op::kPut, kB, "B", "10.0.0.2"}, {Op::kPut, kC, "C", "10.0.0.3"}};
  steps.insert(steps.end(), then.begin(), then.end());
  return steps;
}

INSTANTIATE_TEST_SUITE_P(
    Scripts, DeviceListTest,
    ::testing::Values(ListCase{"an update changes its row in place",
                               afterThreeFound({{Op::kPut, "00-16-5e-00-10-0b", "B2", "10.0.0.4"}}),
                               {"C", "B2", "A"},
                               {},
                               0,
                               {}},
                      ListCase{"a filter keeps its hidden rows out of the tree and gives them back newest first",
                               afterThreeFound({{Op::kTick, kA, "", ""},
                                                {Op::kFilterIp, "10.0.0.2", "", "10.0.0.3"},
                                                {Op::kClearFilters, "", "", ""}}),
                               {"C", "B", "A"},
                               {},
                               1,
                               {}},
                      ListCase{"an update moves its row across the filter",
                               {{Op::kFilterIp, "10.0.0.2", "", "10.0.0.3"},
                                {Op::kPut, kA, "A", "10.0.0.1"},
                                {Op::kPut, kB, "B", "10.0.0.2"},
                                {Op::kPut, kA, "A", "10.0.0.3"},
                                {Op::kPut, kB, "B", "10.0.0.9"}},
                               {"A"},
                               {"B"},
                               0,
                               {}},
                      ListCase{"a device that goes leaves every index, shown, ticked, hidden or held",
                               {{Op::kPut, kA, "A", "10.0.0.2"},
                                {Op::kPut, kB, "B", "10.0.0.1"},
                                {Op::kTick, kA, "", ""},
                                {Op::kFilterIp, "10.0.0.2", "", "10.0.0.3"},
                                {Op::kRemove, "00-16-5e-00-10-0a", "", ""},
                                {Op::kRemove, kB, "", ""},
                                {Op::kHold, "", "", ""},
                                {Op::kPut, kC, "C", "10.0.0.2"},
                                {Op::kRemove, "00:16:5e:00:10:0c", "", ""},
                                {Op::kRelease, "", "", ""}},
                               {},
                               {},
                               0,
                               {kA, kB, kC}},
                      ListCase{"held new rows go into the tree together, newest first, before a row moves",
                               {{Op::kPut, kA, "A", "10.0.0.1"},
                                {Op::kHold, "", "", ""},
                                {Op::kPut, kB, "B", "10.0.0.2"},
                                {Op::kPut, kC, "C", "10.0.0.3"},
                                {Op::kPut, kA, "A2", "10.0.0.1"},
                                {Op::kRelease, "", "", ""}},
                               {"C", "B", "A2"},
                               {},
                               0,
                               {}},
                      ListCase{"a kept name outlives the search's names and a clear",
                               {{Op::kPut, kA, "search name", "10.0.0.1"},
                                {Op::kKeepName, kA, "Lobby", ""},
                                {Op::kPut, kA, "later search name", "10.0.0.1"},
                                {Op::kPut, kB, "B", "10.0.0.2"},
                                {Op::kClear, "", "", ""},
                                {Op::kPut, kA, "after the clear", "10.0.0.1"}},
                               {"Lobby"},
                               {},
                               0,
                               {kB}}));

}  // namespace
