#include "app/model/DeviceRecords.h"

#include "app/model/MacKey.h"

void DeviceRecords::put(const OnliveDeviceInfoPtr& record) {
  if (!record) return;
  record->mac = macKey(record->mac);
  const auto name = names_.find(record->mac);
  if (name != names_.end()) record->devName = name->second;
  // A device seen for the first time is not in the list: no walk of it.
  if (byMac_.contains(record->mac)) list_.removeByMac(record->mac);
  list_.push(record);
  byMac_.insert(record->mac, record);
}

OnliveDeviceInfoPtr DeviceRecords::find(const QString& mac) const {
  if (mac.isEmpty()) return nullptr;
  // Keys taken from the rows are in the normal form already.
  const auto it = byMac_.constFind(mac);
  if (it != byMac_.constEnd()) return it.value();
  return byMac_.value(macKey(mac), nullptr);
}

OnliveDeviceInfoPtr DeviceRecords::findFromAnyThread(const QString& mac) const {
  if (mac.isEmpty()) return nullptr;
  return list_.findByMac(macKey(mac));
}

OnliveDeviceInfoPtr DeviceRecords::take(const QString& mac) {
  const OnliveDeviceInfoPtr gone = byMac_.take(macKey(mac));
  if (gone) list_.removeByMac(gone->mac);
  return gone;
}

bool DeviceRecords::anyOfType(const QString& type) const {
  return list_.any([&type](const OnliveDeviceInfoPtr& device) { return device->deviceType == type; });
}

void DeviceRecords::clear() {
  byMac_.clear();
  list_.clear();
}

void DeviceRecords::keepName(const QString& mac, const QString& name) { names_[macKey(mac)] = name; }
