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
#include "app/tree/DeviceList.h"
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
#include "widgets/controls/ZYRLabel.h"
#include "widgets/lists/VistaTreeWidget.h"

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
  deviceList_ = std::make_unique<DeviceList>(*tree_, filter_);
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
    // A column the user has not sized yet is at least as wide as its title, in any language.
    const bool sizedByUser = zyr::userIniFile().readInt("width", -1, columnSection(c)) > 0;
    if (!sizedByUser && c != dc::kCheck) columnWidths_[c] = std::max(columnWidths_[c], header_->sectionSizeHint(c));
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
  if (!deviceList_) return;
  deviceList_->refilter();
  updateCountLabels();
}

// ---- rows ----

int Movanta::totalRows() const { return deviceList_ ? deviceList_->shownCount() : 0; }

int Movanta::checkedRows() const { return deviceList_ ? deviceList_->checkedCount() : 0; }

QTreeWidgetItem* Movanta::findItemByMac(const QString& mac) const {
  return deviceList_ ? deviceList_->row(mac) : nullptr;
}

void Movanta::forEachItem(const std::function<bool(const QString& mac, QTreeWidgetItem* row)>& function) const {
  if (deviceList_) deviceList_->forEachTreeRow(function);
}

OnliveDeviceInfoPtr Movanta::findDeviceByMac(const QString& mac) const {
  return deviceList_ ? deviceList_->record(mac) : nullptr;
}

QTreeWidgetItem* Movanta::addOrUpdateItem(const OnliveDeviceInfoPtr& record) {
  if (!record || !deviceList_) return nullptr;
  const DeviceList::Placed placed = deviceList_->put(record, UpgradeManager::instance().isUpgrading());
  if (placed.shownChanged) updateCountLabels();
  if (!placed.added) return placed.row;
  postDeviceDetails(record->mac);
  // A burst of search events shows its count once, at the end of its slice.
  if (VistaTreeWidgetItem::isShownRow(placed.row) && !deviceList_->holdsNewRows()) updateCountLabels();
  if (!record->deviceType.isEmpty()) typeMenu_->addType(record->deviceType);
  return placed.row;
}

void Movanta::updateItem(QTreeWidgetItem* row, const _DEVICE_ONLIVE_INFO_& device) {
  if (deviceList_) deviceList_->updateRow(row, device);
}

void Movanta::setDeviceName(const QString& mac, const QString& name) {
  if (deviceList_) deviceList_->setName(mac, name);
}

void Movanta::clearDevices(bool updateCounts) {
  if (!deviceList_) return;
  // No picture of a device that is no longer listed.
  stopPreview();
  deviceList_->clear();
  if (updateCounts) updateCountLabels();
}

void Movanta::recountRows() {
  deviceList_->recount();
  updateCountLabels();
}

void Movanta::updateCountLabels() {
  checkedLabel_->setText(QString::number(checkedRows()));
  totalLabel_->setText(QString::number(totalRows()));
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
