// The device tree: its columns and their saved settings, its rows, the column filters and the
// tick buttons under it.
#include <QActionGroup>
#include <QPointer>
#include <QScrollBar>
#include <QTimer>
#include <algorithm>

#include "app/Movanta.h"
#include "log/LogObject.h"
#include "app/filter/DeviceNameFilterMenu.h"
#include "app/filter/DeviceTypeFilterMenu.h"
#include "app/filter/IPFilterMenu.h"
#include "app/filter/MacFilterMenu.h"
#include "app/model/MacKey.h"
#include "app/model/UptimeText.h"
#include "app/tree/DeviceTreeHeaderView.h"
#include "app/tree/VistaTreeWidgetItem.h"
#include "core/text/IniFile.h"
#include "core/text/Language.h"
#include "core/threads/MainThread.h"
#include "device/manager/DeviceManager.h"
#include "device/upgrade/UpgradeManager.h"
#include "pages/DeviceDatetimeDlg.h"
#include "pages/DeviceImageConfig.h"
#include "pages/DeviceOsdDlg.h"
#include "pages/DeviceVideoConfigPage.h"
#include "pages/DeviceZoneDlg.h"
#include "widgets/buttons/HeaderButton.h"
#include "widgets/lists/VistaTreeWidget.h"
#include "widgets/controls/ZYRLabel.h"

namespace dc = devicecolumns;

namespace {

constexpr int kTimeReplyOk = 200;

constexpr int kMinimumSectionSize = 70;
// Column settings are written this long after the last change.
constexpr int kColumnSaveDelayMs = 500;

std::string columnSection(int column) {
  return QStringLiteral("LIST_COLUMN_%1").arg(column, 2, 10, QLatin1Char('0')).toStdString();
}

bool validColumn(int column) { return column >= 0 && column < dc::kCount; }

}  // namespace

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

}  // namespace

// ---- columns ----

QString Movanta::columnTitle(int column) {
  if (column < 1 || column >= dc::kCount) return QString();
  return zyr::Language::instance().text(dc::kColumns[static_cast<std::size_t>(column)].titleKey);
}

bool Movanta::loadColumnSettings(std::map<int, int>& widths, std::map<int, bool>& visible) {
  for (int c = 0; c < dc::kCount; ++c) {
    widths[c] = dc::kColumns[static_cast<std::size_t>(c)].width;
    visible[c] = dc::kColumns[static_cast<std::size_t>(c)].visible;
  }
  for (int c = 0; c < dc::kCount; ++c) {
    const std::string section = columnSection(c);
    widths[c] = zyr::userIniFile().readInt("width", widths[c], section);
    visible[c] = zyr::userIniFile().readBool("visible", visible[c], section);
  }
  // The check boxes are the batches' selection: their column is never hidden.
  visible[dc::kCheck] = true;
  return true;
}

bool Movanta::saveColumnWidth(int column, int width) {
  if (width <= 0 || !validColumn(column)) return false;
  return zyr::userIniFile().writeInt("width", width, columnSection(column));
}

bool Movanta::saveColumnVisible(int column, bool visible) {
  if (!validColumn(column) || (column == dc::kCheck && !visible)) return false;
  return zyr::userIniFile().writeBool("visible", visible, columnSection(column));
}

void Movanta::saveColumnSettings() {
  if (columnSaveTimer_) columnSaveTimer_->stop();
  for (int column : dirtyWidths_) saveColumnWidth(column, columnWidths_[column]);
  for (int column : dirtyVisible_) saveColumnVisible(column, columnVisible_[column]);
  dirtyWidths_.clear();
  dirtyVisible_.clear();
}

void Movanta::slot_sectionResized(int logicalIndex, int, int newSize) {
  // A hidden section has size 0: its last width stays for when it is shown again.
  if (newSize <= 0 || !validColumn(logicalIndex)) return;
  columnWidths_[logicalIndex] = newSize;
  dirtyWidths_.insert(logicalIndex);
  columnSaveTimer_->start();
}

void Movanta::slot_columnVisibleChanged(int column, bool visible) {
  if (!validColumn(column) || column == dc::kCheck) return;
  columnVisible_[column] = visible;
  dirtyVisible_.insert(column);
  columnSaveTimer_->start();
}

void Movanta::buildTree() {
  loadColumnSettings(columnWidths_, columnVisible_);
  columnSaveTimer_ = new QTimer(this);
  columnSaveTimer_->setSingleShot(true);
  columnSaveTimer_->setInterval(kColumnSaveDelayMs);
  connect(columnSaveTimer_, &QTimer::timeout, this, &Movanta::saveColumnSettings);

  tree_ = new VistaTreeWidget(this);
  tree_->setObjectName(QStringLiteral("deviceTree"));
  tree_->setRootIsDecorated(false);
  tree_->setUniformRowHeights(true);
  header_ = new DeviceTreeHeaderView(Qt::Horizontal, tree_, tree_, columnVisible_);
  header_->setMinimumSectionSize(kMinimumSectionSize);
  header_->setStretchLastSection(false);
  tree_->setHeader(header_);
  header_->setSortIndicatorShown(false);
  tree_->verticalScrollBar()->setStyleSheet(
      QStringLiteral("QScrollBar:vertical{ padding-top: %1px; padding-bottom: 1px; }")
          .arg(header_->sizeHint().height()));

  buildFilterMenus();
  connect(header_, &DeviceTreeHeaderView::sig_columnVisibleChanged, this, &Movanta::slot_columnVisibleChanged);

  tree_->setColumnCount(dc::kCount);
  QStringList titles;
  for (int c = 0; c < dc::kCount; ++c) titles << columnTitle(c);
  tree_->setHeaderLabels(titles);
  for (int c = 0; c < dc::kCount; ++c) {
    tree_->setColumnWidth(c, columnWidths_[c]);
    tree_->setColumnHidden(c, !columnVisible_[c]);
  }
  header_->setSectionWidget(dc::kName, nameButton_, CheckBoxHeaderView::kAlignRight);
  header_->setSectionWidget(dc::kType, typeButton_, CheckBoxHeaderView::kAlignRight);
  header_->setSectionWidget(dc::kIp, ipButton_, CheckBoxHeaderView::kAlignRight);
  header_->setSectionWidget(dc::kMac, macButton_, CheckBoxHeaderView::kAlignRight);
  header_->setStretchLastSection(true);
  // Rows stay in arrival order (new ones at the top) until a header press sorts them once.
  tree_->setSortingEnabled(false);
}

void Movanta::buildFilterMenus() {
  const auto filterButton = [this](const char* name, QMenu* menu) {
    auto* button = new HeaderButton(header_);
    button->setObjectName(QLatin1String(name));
    button->setMenu(menu);
    button->hide();
    return button;
  };
  nameMenu_ = new DeviceNameFilterMenu(dc::kName, this);
  typeMenu_ = new DeviceTypeFilterMenu(dc::kType, this);
  ipMenu_ = new IPFilterMenu(dc::kIp, this);
  macMenu_ = new MacFilterMenu(dc::kMac, this);
  nameButton_ = filterButton("nameFilterButton", nameMenu_);
  typeButton_ = filterButton("typeFilterButton", typeMenu_);
  ipButton_ = filterButton("ipFilterButton", ipMenu_);
  macButton_ = filterButton("macFilterButton", macMenu_);
  for (HeaderFilterMenu* menu : std::initializer_list<HeaderFilterMenu*>{nameMenu_, typeMenu_, ipMenu_, macMenu_}) {
    connect(menu, qOverload<int>(&HeaderFilterMenu::show), header_, &DeviceTreeHeaderView::slot_show);
    connect(menu, qOverload<int>(&HeaderFilterMenu::hide), header_, &DeviceTreeHeaderView::slot_hide);
  }
  for (FormFilterMenu* menu : std::initializer_list<FormFilterMenu*>{nameMenu_, ipMenu_, macMenu_})
    connect(menu, &FormFilterMenu::filterCleared, this, &Movanta::slot_filterCleared);
  connect(nameMenu_, &DeviceNameFilterMenu::filterChanged, this, &Movanta::slot_deviceNameMenuTriggered);
  connect(typeMenu_, &QMenu::triggered, this, &Movanta::slot_deviceTypeMenuTriggered);
  connect(ipMenu_, &RangeFilterMenu::filterChanged, this, &Movanta::slot_ipaddressMenuTriggered);
  connect(macMenu_, &RangeFilterMenu::filterChanged, this, &Movanta::slot_macMenuTriggered);
}

// ---- filters ----

void Movanta::slot_deviceNameMenuTriggered(const QString& devName) {
  filter_.setName(devName);
  refilter();
}

void Movanta::slot_deviceTypeMenuTriggered(QAction* action) {
  if (!action) return;
  if (action == typeMenu_->allAction()) {
    slot_filterCleared(DeviceFilter::kClearType);
    return;
  }
  filter_.setType(action->text());
  refilter();
}

void Movanta::slot_ipaddressMenuTriggered(const QString& minAddres, const QString& maxAddres) {
  filter_.setIpRange(minAddres, maxAddres);
  refilter();
}

void Movanta::slot_macMenuTriggered(const QString& minMac, const QString& maxMac) {
  filter_.setMacRange(minMac, maxMac);
  refilter();
}

void Movanta::slot_filterCleared(int filterType) {
  filter_.clear(filterType);
  if (filterType == DeviceFilter::kClearType || filterType == DeviceFilter::kClearAllButMac)
    typeMenu_->allAction()->setChecked(true);
  refilter();
}

void Movanta::refilter() {
  if (!tree_) return;
  insertNewRows();
  const QSignalBlocker blocker(tree_);
  QTreeWidgetItem* current = tree_->currentItem();
  // Taken out and put back whole: one change of the tree instead of one per row.
  QList<QTreeWidgetItem*> rows = tree_->invisibleRootItem()->takeChildren();
  for (QTreeWidgetItem* row : filteredRows_) rows.push_back(row);
  filteredRows_.clear();
  std::sort(rows.begin(), rows.end(), [](const QTreeWidgetItem* a, const QTreeWidgetItem* b) {
    return static_cast<const VistaTreeWidgetItem*>(a)->arrival() >
           static_cast<const VistaTreeWidgetItem*>(b)->arrival();
  });
  QList<QTreeWidgetItem*> shown;
  for (QTreeWidgetItem* row : rows) {
    const OnliveDeviceInfoPtr device = findDeviceByMac(row->data(dc::kCheck, Qt::UserRole).toString());
    const bool show = device && !filter_.isFilteredOut(*device);
    static_cast<VistaTreeWidgetItem*>(row)->markShown(show);
    if (show)
      shown.push_back(row);
    else
      filteredRows_.push_back(row);
  }
  tree_->addTopLevelItems(shown);
  if (current && current->treeWidget() == tree_) tree_->setCurrentItem(current);
  recountRows();
}

// ---- rows ----

QTreeWidgetItem* Movanta::findItemByMac(const QString& mac) const {
  if (!tree_ || mac.isEmpty()) return nullptr;
  // Keys taken from the rows are in the normal form already.
  const auto it = rowsByMac_.constFind(mac);
  if (it != rowsByMac_.constEnd()) return it.value();
  return rowsByMac_.value(macKey(mac), nullptr);
}

void Movanta::forEachItem(const std::function<bool(const QString& mac, QTreeWidgetItem* row)>& function) const {
  if (!tree_) return;
  for (int i = 0; i < tree_->topLevelItemCount(); ++i) {
    QTreeWidgetItem* row = tree_->topLevelItem(i);
    if (!function(row->data(dc::kCheck, Qt::UserRole).toString(), row)) return;
  }
}

OnliveDeviceInfoPtr Movanta::findDeviceByMac(const QString& mac) const {
  if (mac.isEmpty()) return nullptr;
  const auto it = recordsByMac_.constFind(mac);
  if (it != recordsByMac_.constEnd()) return it.value();
  return recordsByMac_.value(macKey(mac), nullptr);
}

QTreeWidgetItem* Movanta::addOrUpdateItem(const OnliveDeviceInfoPtr& record) {
  if (!record || !tree_) return nullptr;
  const QString key = macKey(record->mac);
  const bool hidden = filter_.isFilteredOut(*record);
  if (tree_->isSortingEnabled()) tree_->setSortingEnabled(false);
  QTreeWidgetItem* row = rowsByMac_.value(key, nullptr);
  if (row) {
    // The new rows of this pass are in the tree before any row moves.
    insertNewRows();
    updateItem(row, *record);
    if (static_cast<VistaTreeWidgetItem*>(row)->markShown(!hidden)) {
      const QSignalBlocker blocker(tree_);
      if (hidden) {
        tree_->takeTopLevelItem(tree_->indexOfTopLevelItem(row));
        filteredRows_.push_back(row);
      } else {
        filteredRows_.erase(std::find(filteredRows_.begin(), filteredRows_.end(), row));
        tree_->insertTopLevelItem(0, row);
      }
      recountRows();
    }
    return row;
  }
  auto* newRow = new VistaTreeWidgetItem;
  row = newRow;
  // Every cell is centred by the row itself.
  row->setFlags(Qt::ItemIsSelectable | Qt::ItemIsUserCheckable | Qt::ItemIsEnabled);
  row->setCheckState(dc::kCheck, Qt::Unchecked);
  newRow->setInitialCells(cellsOf(*record), key, record->runningTime.toLongLong());
  if (UpgradeManager::instance().isUpgrading()) row->setDisabled(true);
  newRow->setArrival(++rowArrivals_);
  newRow->markShown(!hidden);
  if (hidden) {
    filteredRows_.push_back(row);
  } else if (drainingSearch_) {
    newRows_.push_back(row);
  } else {
    const QSignalBlocker blocker(tree_);
    tree_->insertTopLevelItem(0, row);
  }
  rowsByMac_.insert(key, row);
  postDeviceDetails(key);
  if (!hidden) {
    ++totalRows_;
    // A burst of search events shows its count once, at the end of its slice.
    if (!drainingSearch_) updateCountLabels();
  }
  if (!record->deviceType.isEmpty()) typeMenu_->addType(record->deviceType);
  return row;
}

void Movanta::insertNewRows() {
  if (newRows_.empty() || !tree_) return;
  // Newest at the top, as if each had been put there when it came.
  QList<QTreeWidgetItem*> rows(newRows_.rbegin(), newRows_.rend());
  newRows_.clear();
  const QSignalBlocker blocker(tree_);
  tree_->insertTopLevelItems(0, rows);
}

void Movanta::updateItem(QTreeWidgetItem* row, const _DEVICE_ONLIVE_INFO_& device) {
  if (!row) return;
  const QSignalBlocker blocker(tree_);
  const VistaTreeWidgetItem::Cells cells = cellsOf(device);
  for (int column : kRecordColumns) {
    const QString& value = cells[static_cast<std::size_t>(column)];
    // A cell that stays empty is not written.
    if (!value.isEmpty() || !row->text(column).isEmpty()) row->setText(column, value);
  }
  row->setData(dc::kUptime, Qt::UserRole, device.runningTime.toLongLong());
}

void Movanta::setDeviceName(const QString& mac, const QString& name) {
  {
    std::lock_guard<std::mutex> lock(nameMutex_);
    names_[macKey(mac)] = name;
  }
  if (QTreeWidgetItem* row = findItemByMac(mac)) {
    const QSignalBlocker blocker(tree_);
    row->setText(dc::kName, name);
  }
}

void Movanta::clearDevices(bool updateCounts) {
  if (!tree_) return;
  // No picture of a device that is no longer listed.
  stopPreview();
  insertNewRows();
  {
    const QSignalBlocker blocker(tree_);
    tree_->clear();
  }
  qDeleteAll(filteredRows_);
  filteredRows_.clear();
  rowsByMac_.clear();
  recordsByMac_.clear();
  devices_.clear();
  totalRows_ = 0;
  checkedRows_ = 0;
  if (updateCounts) updateCountLabels();
}

void Movanta::recountRows() {
  insertNewRows();
  int total = 0;
  int checked = 0;
  for (int i = 0; i < tree_->topLevelItemCount(); ++i) {
    const QTreeWidgetItem* row = tree_->topLevelItem(i);
    if (!VistaTreeWidgetItem::isShownRow(row)) continue;
    ++total;
    checked += row->checkState(dc::kCheck) == Qt::Checked;
  }
  totalRows_ = total;
  checkedRows_ = checked;
  updateCountLabels();
}

void Movanta::updateCountLabels() {
  checkedLabel_->setText(QString::number(checkedRows_));
  totalLabel_->setText(QString::number(totalRows_));
  layoutCounters();
}

void Movanta::slot_itemChanged(QTreeWidgetItem*, int column) {
  if (column == dc::kCheck) recountRows();
}

void Movanta::loadDateAndTime(const QString& mac) {
  timeLoadingMac_ = mac;
  const QPointer<Movanta> guard(this);
  const std::string user = userName_.toStdString();
  zyr::SecretText password(password_.toStdString());
  zyr::DeviceManager::instance().getDateAndTimeAsync(
      mac.toStdString(), user, password.get(),
      [guard](const std::string& replyMac, int status, const XmlDocPtr& reply) {
        // The manager's worker: the pages change on the GUI thread, while the window lives.
        const QString from = QString::fromStdString(replyMac);
        zyr::MainThread::instance()->doClosureTask([guard, from, status, reply] {
          if (Movanta* window = guard.data()) window->onDateAndTimeReply(from, status, reply);
        });
      });
}

void Movanta::onDateAndTimeReply(const QString& mac, int status, const XmlDocPtr& reply) {
  // A slow device's answer must not fill the pages after another device was clicked.
  if (timeLoadingMac_.isEmpty() || macKey(mac) != macKey(timeLoadingMac_)) {
    ZYR_LOG(1, "date and time of %s dropped: another device is shown", mac.toUtf8().constData());
    return;
  }
  timeLoadingMac_.clear();
  if (status != kTimeReplyOk || !reply) return;
  zonePage_->parseConfig(reply);
  datetimePage_->parseConfig(reply);
}
