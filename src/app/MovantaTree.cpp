// The device tree: its columns and their saved settings, its rows, the column filters and the
// tick buttons under it.
#include <QActionGroup>
#include <QPointer>
#include <QScrollBar>
#include <QTimer>

#include "app/Movanta.h"
#include "app/filter/DeviceNameFilterMenu.h"
#include "app/filter/DeviceTypeFilterMenu.h"
#include "app/filter/IPFilterMenu.h"
#include "app/filter/MacFilterMenu.h"
#include "app/model/MacKey.h"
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
#include "pages/DeviceZoneDlg.h"
#include "widgets/HeaderButton.h"
#include "widgets/VistaTreeWidget.h"
#include "widgets/ZYRLabel.h"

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
  const QSignalBlocker blocker(tree_);
  for (int i = 0; i < tree_->topLevelItemCount(); ++i) {
    QTreeWidgetItem* row = tree_->topLevelItem(i);
    const OnliveDeviceInfoPtr device = findDeviceByMac(row->data(dc::kCheck, Qt::UserRole).toString());
    const bool hide = !device || filter_.isFilteredOut(*device);
    if (row->isHidden() != hide) row->setHidden(hide);
  }
  recountRows();
}

// ---- rows ----

QTreeWidgetItem* Movanta::findItemByMac(const QString& mac) const {
  if (!tree_ || mac.isEmpty()) return nullptr;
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
  return recordsByMac_.value(macKey(mac), nullptr);
}

QTreeWidgetItem* Movanta::addOrUpdateItem(const OnliveDeviceInfoPtr& record) {
  if (!record || !tree_) return nullptr;
  const QString key = macKey(record->mac);
  const bool hidden = filter_.isFilteredOut(*record);
  if (tree_->isSortingEnabled()) tree_->setSortingEnabled(false);
  QTreeWidgetItem* row = rowsByMac_.value(key, nullptr);
  if (row) {
    updateItem(row, *record);
    if (row->isHidden() != hidden) {
      row->setHidden(hidden);
      recountRows();
    }
    return row;
  }
  row = new VistaTreeWidgetItem;
  row->setFlags(Qt::ItemIsSelectable | Qt::ItemIsUserCheckable | Qt::ItemIsEnabled);
  for (int c = 0; c < dc::kCount; ++c) row->setTextAlignment(c, Qt::AlignCenter);
  row->setCheckState(dc::kCheck, Qt::Unchecked);
  row->setData(dc::kCheck, Qt::UserRole, key);
  updateItem(row, *record);
  if (UpgradeManager::instance().isUpgrading()) row->setDisabled(true);
  {
    const QSignalBlocker blocker(tree_);
    tree_->insertTopLevelItem(0, row);
    row->setHidden(hidden);
  }
  rowsByMac_.insert(key, row);
  if (!hidden) {
    ++totalRows_;
    // A burst of search events shows its count once, at the end of its slice.
    if (!drainingSearch_) updateCountLabels();
  }
  if (!record->deviceType.isEmpty()) typeMenu_->addType(record->deviceType);
  return row;
}

void Movanta::updateItem(QTreeWidgetItem* row, const _DEVICE_ONLIVE_INFO_& device) {
  if (!row) return;
  const QSignalBlocker blocker(tree_);
  row->setText(dc::kName, device.devName);
  row->setText(dc::kType, device.deviceType);
  row->setText(dc::kModel, device.productModel);
  row->setText(dc::kIp, device.ip);
  row->setText(dc::kHttpPort, QString::number(device.httpPort));
  row->setText(dc::kDataPort, QString::number(device.dataPort));
  row->setText(dc::kMask, device.mask);
  row->setText(dc::kGateway, device.route);
  row->setText(dc::kSoftwareVersion, device.version);
  row->setText(dc::kBuildDate, device.softwareBuildDate);
  row->setText(dc::kMac, macKey(device.mac));
  row->setText(dc::kKernel, device.kernelVer);
  row->setData(dc::kUptime, Qt::UserRole, device.runningTime.toLongLong());
  row->setText(dc::kActivated,
               zyr::Language::instance().text(device.activated ? "IDCS_DEV_YES_ACTIVATED" : "IDCS_DEV_NOT_ACTIVATED"));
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
  {
    const QSignalBlocker blocker(tree_);
    tree_->clear();
  }
  rowsByMac_.clear();
  recordsByMac_.clear();
  devices_.clear();
  totalRows_ = 0;
  checkedRows_ = 0;
  if (updateCounts) updateCountLabels();
}

void Movanta::recountRows() {
  int total = 0;
  int checked = 0;
  for (int i = 0; i < tree_->topLevelItemCount(); ++i) {
    const QTreeWidgetItem* row = tree_->topLevelItem(i);
    if (row->isHidden()) continue;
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
}

void Movanta::slot_itemChanged(QTreeWidgetItem*, int column) {
  if (column == dc::kCheck) recountRows();
}

namespace {

// Ticks or unticks every shown row; hidden rows keep their state.
void setShownChecks(QTreeWidget* tree, Qt::CheckState state) {
  const QSignalBlocker blocker(tree);
  for (int i = 0; i < tree->topLevelItemCount(); ++i) {
    QTreeWidgetItem* row = tree->topLevelItem(i);
    if (!row->isHidden() && row->checkState(dc::kCheck) != state) row->setCheckState(dc::kCheck, state);
  }
}

}  // namespace

void Movanta::slot_btnAllClicked() {
  setShownChecks(tree_, Qt::Checked);
  recountRows();
}

void Movanta::slot_btnClearCliceked() {
  setShownChecks(tree_, Qt::Unchecked);
  recountRows();
}

void Movanta::slot_btnSameClicked() {
  // Ticking the rows of the common model comes with the row commands.
}

namespace {

// The decimal value of a version text's leading digits; 0 when it has none.
int majorVersion(const QString& version) {
  int value = 0;
  for (const QChar c : version) {
    if (!c.isDigit()) break;
    value = value * 10 + c.digitValue();
  }
  return value;
}

}  // namespace

bool Movanta::checkedDevicesShareModel() const {
  bool first = true;
  QString model;
  int major = 0;
  bool same = true;
  forEachItem([&](const QString& mac, QTreeWidgetItem* row) {
    if (row->isHidden() || row->checkState(dc::kCheck) != Qt::Checked) return true;
    const OnliveDeviceInfoPtr device = findDeviceByMac(mac);
    if (!device) return true;
    // Recorders and foreign cameras have none of the camera pages.
    const DeviceTypeCode type = device->typeCode;
    if (type == DeviceTypeCode::kDvr || type == DeviceTypeCode::kNvr || type == DeviceTypeCode::kOnvif) {
      same = false;
    } else if (first) {
      model = device->productModel;
      major = majorVersion(device->version);
      first = false;
    } else {
      same = device->productModel == model && majorVersion(device->version) == major;
    }
    return same;
  });
  return same;
}

void Movanta::slot_itemClicked(QTreeWidgetItem* item, int column) {
  if (!item || column != dc::kCheck) return;
  // The device the pages show stands for every ticked one: the clicked row when it is ticked,
  // else the first ticked row; ticked devices of different models have no common page.
  const auto ticked = [](const QTreeWidgetItem* row) {
    return !row->isHidden() && row->checkState(dc::kCheck) == Qt::Checked;
  };
  // The device's own MAC text, as the device control knows it.
  const auto deviceMac = [this](const QString& key) {
    const OnliveDeviceInfoPtr device = findDeviceByMac(key);
    return device ? device->mac : QString();
  };
  QString pageMac;
  if (checkedDevicesShareModel()) {
    if (ticked(item)) {
      pageMac = deviceMac(item->data(dc::kCheck, Qt::UserRole).toString());
    } else {
      forEachItem([&](const QString& key, QTreeWidgetItem* row) {
        if (ticked(row)) pageMac = deviceMac(key);
        return pageMac.isEmpty();
      });
    }
  }
  if (pageMac.isEmpty()) {
    imagePage_->resetConfig();
    zonePage_->resetConfig();
    datetimePage_->resetConfig();
    osdPage_->resetConfig();
    timeLoadingMac_.clear();
  } else {
    imagePage_->loadConfig(pageMac);
    osdPage_->loadConfig(pageMac);
    loadDateAndTime(pageMac);
  }
  recountRows();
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
  if (timeLoadingMac_.isEmpty() || macKey(mac) != macKey(timeLoadingMac_)) return;
  timeLoadingMac_.clear();
  if (status != kTimeReplyOk || !reply) return;
  zonePage_->parseConfig(reply);
  datetimePage_->parseConfig(reply);
}
