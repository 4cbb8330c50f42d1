// Search events and session results, from their threads to the rows of the device tree.
#include <QMetaObject>

#include "app/Movanta.h"
#include "app/model/OnliveDeviceInfo.h"
#include "core/text/Language.h"
#include "device/upgrade/UpgradeManager.h"
#include "platform/log/LogObject.h"
#include "widgets/VistaTreeWidget.h"
#include "widgets/ZYRLabel.h"

namespace dc = devicecolumns;

void Movanta::Update(SEARCH_INFO info, CObservable<SEARCH_INFO>*) {
  if (stopping_) return;
  // The window's record is made here, on the search thread; the queued call owns it and the
  // event. If the window goes first, Qt drops the call with it.
  OnliveDeviceInfoPtr record;
  if (info.device && info.type != SEARCH_INFO::kRemoved) record = _DEVICE_ONLIVE_INFO_::fromSearch(*info.device);
  QMetaObject::invokeMethod(
      this, [this, info = std::move(info), record = std::move(record)] { slot_recvOnlineDeviceInfo(info, record); },
      Qt::QueuedConnection);
}

void Movanta::Update(MOVANTA::CFG_BLOCK_DATA data, CObservable<MOVANTA::CFG_BLOCK_DATA>*) {
  if (stopping_) return;
  QMetaObject::invokeMethod(
      this, [this, data] { slot_recvManagerInfo(data); }, Qt::QueuedConnection);
}

void Movanta::slot_recvOnlineDeviceInfo(const SEARCH_INFO& info, const OnliveDeviceInfoPtr& record) {
  if (stopping_) return;
  switch (info.type) {
    case SEARCH_INFO::kFound:
    case SEARCH_INFO::kChanged:
      if (!info.device || !record) return;
      addOrUpdateRow(record);
      UpgradeManager::instance().notifyDeviceOnline(info.device->key);
      break;
    case SEARCH_INFO::kRemoved:
      if (!info.device) return;
      UpgradeManager::instance().notifyDeviceOffline(info.device->key);
      // A device that restarts for its upgrade stays listed.
      if (!UpgradeManager::instance().hasTask(info.device->key)) {
        const QString mac = QString::fromUtf8(info.device->key);
        devices_.removeByMac(mac);
        removeRow(mac);
      }
      break;
    default:
      break;
  }
}

void Movanta::slot_recvManagerInfo(MOVANTA::CFG_BLOCK_DATA data) {
  if (stopping_) return;
  ZYR_LOG(1, "session result, kind: %d, mac: %s, value: %d", data.kind, data.mac, data.value);
}

QTreeWidgetItem* Movanta::findRow(const QString& mac) const {
  for (int i = 0; i < tree_->topLevelItemCount(); ++i) {
    QTreeWidgetItem* item = tree_->topLevelItem(i);
    if (item->data(dc::kCheck, Qt::UserRole).toString().compare(mac, Qt::CaseInsensitive) == 0) return item;
  }
  return nullptr;
}

void Movanta::addOrUpdateRow(const OnliveDeviceInfoPtr& record) {
  const _DEVICE_ONLIVE_INFO_& device = *record;
  devices_.removeByMac(device.mac);
  devices_.push(record);
  QTreeWidgetItem* item = findRow(device.mac);
  const bool added = !item;
  const QSignalBlocker blocker(tree_);
  if (added) {
    item = new QTreeWidgetItem;
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(dc::kCheck, Qt::Unchecked);
    item->setData(dc::kCheck, Qt::UserRole, device.mac);
  }
  QString name = device.devName;
  {
    std::lock_guard<std::mutex> lock(nameMutex_);
    auto it = names_.find(device.mac);
    if (it == names_.end()) {
      names_[device.mac] = name;
    } else if (name.isEmpty()) {
      name = it->second;
    } else {
      it->second = name;
    }
  }
  item->setText(dc::kName, name);
  item->setText(dc::kType, device.deviceType);
  item->setText(dc::kModel, device.productModel);
  item->setText(dc::kIp, device.ip);
  item->setText(dc::kHttpPort, QString::number(device.httpPort));
  item->setText(dc::kDataPort, QString::number(device.dataPort));
  item->setText(dc::kMask, device.mask);
  item->setText(dc::kGateway, device.route);
  item->setText(dc::kSoftwareVersion, device.version);
  item->setText(dc::kBuildDate, device.softwareBuildDate);
  item->setText(dc::kMac, device.mac);
  item->setText(dc::kKernel, device.kernelVer);
  item->setText(dc::kActivated,
                zyr::Language::instance().text(device.activated ? "IDCS_DEV_YES_ACTIVATED" : "IDCS_DEV_NOT_ACTIVATED"));
  if (added) {
    tree_->addTopLevelItem(item);
    ++totalRows_;
    updateCountLabels();
  }
}

void Movanta::removeRow(const QString& mac) {
  QTreeWidgetItem* item = findRow(mac);
  if (!item) return;
  if (item->checkState(dc::kCheck) == Qt::Checked) --checkedRows_;
  delete item;
  --totalRows_;
  updateCountLabels();
}

void Movanta::clearDevices(bool updateCounts) {
  if (!tree_) return;
  const QSignalBlocker blocker(tree_);
  tree_->clear();
  devices_.clear();
  totalRows_ = 0;
  checkedRows_ = 0;
  if (updateCounts) updateCountLabels();
}

void Movanta::updateCountLabels() {
  checkedLabel_->setText(QString::number(checkedRows_));
  totalLabel_->setText(QString::number(totalRows_));
}

void Movanta::slot_itemChanged(QTreeWidgetItem*, int column) {
  if (column != dc::kCheck) return;
  int checked = 0;
  for (int i = 0; i < tree_->topLevelItemCount(); ++i)
    checked += tree_->topLevelItem(i)->checkState(dc::kCheck) == Qt::Checked;
  checkedRows_ = checked;
  updateCountLabels();
}

void Movanta::slot_btnAllClicked() {
  {
    const QSignalBlocker blocker(tree_);
    for (int i = 0; i < tree_->topLevelItemCount(); ++i) {
      tree_->topLevelItem(i)->setCheckState(dc::kCheck, Qt::Checked);
    }
  }
  slot_itemChanged(nullptr, dc::kCheck);
}

void Movanta::slot_btnClearCliceked() {
  {
    const QSignalBlocker blocker(tree_);
    for (int i = 0; i < tree_->topLevelItemCount(); ++i)
      tree_->topLevelItem(i)->setCheckState(dc::kCheck, Qt::Unchecked);
  }
  slot_itemChanged(nullptr, dc::kCheck);
}

void Movanta::slot_btnSameClicked() {
  // Ticking the rows of the common model comes with the row commands.
}
