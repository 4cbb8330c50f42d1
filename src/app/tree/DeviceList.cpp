#include "app/tree/DeviceList.h"

#include <QSignalBlocker>
#include <QTreeWidget>
#include <algorithm>
#include <array>

#include "app/model/DeviceColumns.h"
#include "app/model/DeviceFilter.h"
#include "app/model/MacKey.h"
#include "app/model/UptimeText.h"
#include "app/tree/DeviceTreeHeaderView.h"
#include "app/tree/VistaTreeWidgetItem.h"
#include "core/text/Language.h"

namespace dc = devicecolumns;

namespace {

// What a device's row shows, column by column.
VistaTreeWidgetItem::Cells cellsOf(const _DEVICE_ONLIVE_INFO_& device) {
  VistaTreeWidgetItem::Cells cells;
  const auto at = [&cells](int column) -> QString& { return cells[static_cast<std::size_t>(column)]; };
  at(dc::kName) = device.devName;
  at(dc::kType) = device.deviceType;
  at(dc::kModel) = device.productModel;
  at(dc::kIp) = device.ip;
  at(dc::kHttpPort) = QString::number(device.httpPort);
  at(dc::kDataPort) = QString::number(device.dataPort);
  at(dc::kMask) = device.mask;
  at(dc::kGateway) = device.route;
  at(dc::kSoftwareVersion) = device.version;
  at(dc::kBuildDate) = device.softwareBuildDate;
  at(dc::kMac) = macKey(device.mac);
  at(dc::kKernel) = device.kernelVer;
  at(dc::kUptime) = uptimeText(device.runningTime);
  at(dc::kActivated) =
      zyr::Language::instance().text(device.activated ? "IDCS_DEV_YES_ACTIVATED" : "IDCS_DEV_NOT_ACTIVATED");
  return cells;
}

// The columns a device's record fills; the others are written by their own operations.
constexpr std::array<int, 14> kRecordColumns = {
    dc::kName,   dc::kType,     dc::kModel,           dc::kIp,        dc::kHttpPort, dc::kDataPort,
    dc::kMask,   dc::kGateway,  dc::kSoftwareVersion, dc::kBuildDate, dc::kMac,      dc::kKernel,
    dc::kUptime, dc::kActivated};

QString keyOf(const QTreeWidgetItem* row) { return row->data(dc::kCheck, Qt::UserRole).toString(); }

bool isTicked(const QTreeWidgetItem* row) { return row->checkState(dc::kCheck) == Qt::Checked; }

}  // namespace

DeviceList::DeviceList(QTreeWidget& tree, const DeviceFilter& filter) : tree_(tree), filter_(filter) {}

DeviceList::~DeviceList() {
  qDeleteAll(hiddenRows_);
  qDeleteAll(newRows_);
}

DeviceList::Placed DeviceList::put(const OnliveDeviceInfoPtr& record, bool disableNewRow) {
  Placed placed;
  if (!record) return placed;
  records_.put(record);
  const QString key = record->mac;
  const bool hidden = filter_.isFilteredOut(*record);
  if (tree_.isSortingEnabled()) tree_.setSortingEnabled(false);
  placed.row = rowsByMac_.value(key, nullptr);
  if (QTreeWidgetItem* row = placed.row) {
    // The new rows being held are in the tree before any row moves.
    insertNewRows();
    updateRow(row, *record);
    if (static_cast<VistaTreeWidgetItem*>(row)->markShown(!hidden)) {
      {
        const QSignalBlocker blocker(&tree_);
        if (hidden) {
          tree_.takeTopLevelItem(tree_.indexOfTopLevelItem(row));
          hiddenRows_.push_back(row);
        } else {
          dropHiddenRow(row);
          tree_.insertTopLevelItem(0, row);
        }
      }
      recount();
      placed.shownChanged = true;
    }
    return placed;
  }
  placed.row = makeRow(*record, key, !hidden, disableNewRow);
  placed.added = true;
  if (hidden) {
    hiddenRows_.push_back(placed.row);
  } else if (holdNewRows_) {
    newRows_.push_back(placed.row);
  } else {
    const QSignalBlocker blocker(&tree_);
    tree_.insertTopLevelItem(0, placed.row);
  }
  rowsByMac_.insert(key, placed.row);
  if (!hidden) ++shownCount_;
  return placed;
}

QTreeWidgetItem* DeviceList::makeRow(const _DEVICE_ONLIVE_INFO_& record, const QString& key, bool shown,
                                     bool disabled) {
  auto* row = new VistaTreeWidgetItem;
  // Every cell is centred by the row itself.
  row->setFlags(Qt::ItemIsSelectable | Qt::ItemIsUserCheckable | Qt::ItemIsEnabled);
  row->setCheckState(dc::kCheck, Qt::Unchecked);
  row->setInitialCells(cellsOf(record), key, record.runningTime.toLongLong());
  if (disabled) row->setDisabled(true);
  row->setArrival(++rowArrivals_);
  row->markShown(shown);
  return row;
}

void DeviceList::dropHiddenRow(QTreeWidgetItem* row) {
  const auto it = std::find(hiddenRows_.begin(), hiddenRows_.end(), row);
  if (it != hiddenRows_.end()) hiddenRows_.erase(it);
}

DeviceList::Removed DeviceList::remove(const QString& mac) {
  Removed removed;
  const QString key = macKey(mac);
  // The new rows being held are in the tree before any row leaves it.
  insertNewRows();
  if (QTreeWidgetItem* row = rowsByMac_.take(key)) {
    removed.hadRow = true;
    if (VistaTreeWidgetItem::isShownRow(row)) {
      if (isTicked(row)) --checkedCount_;
      --shownCount_;
    }
    if (row->treeWidget()) {
      const QSignalBlocker blocker(&tree_);
      delete tree_.takeTopLevelItem(tree_.indexOfTopLevelItem(row));
    } else {
      dropHiddenRow(row);
      delete row;
    }
  }
  removed.record = records_.take(key);
  return removed;
}

void DeviceList::clear() {
  insertNewRows();
  {
    const QSignalBlocker blocker(&tree_);
    tree_.clear();
  }
  qDeleteAll(hiddenRows_);
  hiddenRows_.clear();
  rowsByMac_.clear();
  records_.clear();
  shownCount_ = 0;
  checkedCount_ = 0;
}

QTreeWidgetItem* DeviceList::row(const QString& mac) const {
  if (mac.isEmpty()) return nullptr;
  // Keys taken from the rows are in the normal form already.
  const auto it = rowsByMac_.constFind(mac);
  if (it != rowsByMac_.constEnd()) return it.value();
  return rowsByMac_.value(macKey(mac), nullptr);
}

void DeviceList::forEachTreeRow(const RowFunction& function) const {
  for (int i = 0; i < tree_.topLevelItemCount(); ++i) {
    QTreeWidgetItem* row = tree_.topLevelItem(i);
    if (!function(keyOf(row), row)) return;
  }
}

void DeviceList::forEachRow(const RowFunction& function) const {
  bool going = true;
  forEachTreeRow([&](const QString& mac, QTreeWidgetItem* row) { return going = function(mac, row); });
  for (std::size_t i = 0; going && i < hiddenRows_.size(); ++i) going = function(keyOf(hiddenRows_[i]), hiddenRows_[i]);
}

void DeviceList::updateRow(QTreeWidgetItem* row, const _DEVICE_ONLIVE_INFO_& device) {
  if (!row) return;
  const QSignalBlocker blocker(&tree_);
  const VistaTreeWidgetItem::Cells cells = cellsOf(device);
  for (int column : kRecordColumns) {
    const QString& value = cells[static_cast<std::size_t>(column)];
    // A cell that stays empty is not written.
    if (!value.isEmpty() || !row->text(column).isEmpty()) row->setText(column, value);
  }
  row->setData(dc::kUptime, Qt::UserRole, device.runningTime.toLongLong());
}

void DeviceList::setName(const QString& mac, const QString& name) {
  records_.keepName(mac, name);
  if (QTreeWidgetItem* named = row(mac)) {
    const QSignalBlocker blocker(&tree_);
    named->setText(dc::kName, name);
  }
}

void DeviceList::refilter() {
  insertNewRows();
  {
    const QSignalBlocker blocker(&tree_);
    QTreeWidgetItem* current = tree_.currentItem();
    // Taken out and put back whole: one change of the tree instead of one per row.
    QList<QTreeWidgetItem*> rows = tree_.invisibleRootItem()->takeChildren();
    for (QTreeWidgetItem* row : hiddenRows_) rows.push_back(row);
    hiddenRows_.clear();
    std::sort(rows.begin(), rows.end(), [](const QTreeWidgetItem* a, const QTreeWidgetItem* b) {
      return static_cast<const VistaTreeWidgetItem*>(a)->arrival() >
             static_cast<const VistaTreeWidgetItem*>(b)->arrival();
    });
    QList<QTreeWidgetItem*> shown;
    for (QTreeWidgetItem* row : rows) {
      const OnliveDeviceInfoPtr device = records_.find(keyOf(row));
      const bool show = device && !filter_.isFilteredOut(*device);
      static_cast<VistaTreeWidgetItem*>(row)->markShown(show);
      if (show)
        shown.push_back(row);
      else
        hiddenRows_.push_back(row);
    }
    tree_.addTopLevelItems(shown);
    // The rows come back in arrival order; a sort the user asked for holds through the filters.
    int column = 0;
    Qt::SortOrder order = Qt::DescendingOrder;
    if (const auto* header = qobject_cast<const DeviceTreeHeaderView*>(tree_.header());
        header && header->lastSort(column, order))
      tree_.sortItems(column, order);
    if (current && current->treeWidget() == &tree_) tree_.setCurrentItem(current);
  }
  recount();
}

void DeviceList::holdNewRows(bool hold) {
  holdNewRows_ = hold;
  if (!hold) insertNewRows();
}

void DeviceList::insertNewRows() {
  if (newRows_.empty()) return;
  // Newest at the top, as if each had been put there when it came.
  QList<QTreeWidgetItem*> rows(newRows_.rbegin(), newRows_.rend());
  newRows_.clear();
  const QSignalBlocker blocker(&tree_);
  tree_.insertTopLevelItems(0, rows);
}

void DeviceList::recount() {
  insertNewRows();
  int shown = 0;
  int checked = 0;
  for (int i = 0; i < tree_.topLevelItemCount(); ++i) {
    const QTreeWidgetItem* row = tree_.topLevelItem(i);
    if (!VistaTreeWidgetItem::isShownRow(row)) continue;
    ++shown;
    checked += isTicked(row);
  }
  shownCount_ = shown;
  checkedCount_ = checked;
}
