#include "device/manager/DeviceManager.h"

#include "core/system/MacAddress.h"
#include "core/text/CMarkupSTL.h"
#include "core/text/XmlRead.h"
#include "log/LogObject.h"
#include "platform/search/DrelixSearch.h"

namespace zyr {

namespace {

// Goes to the first element of the name on the cursor's level and into it.
bool enter(CMarkupSTL& doc, const char* name) {
  doc.ResetMainPos();
  return doc.FindElem(name) && doc.IntoElem();
}

void readPort(CMarkupSTL& doc, const char* name, std::uint16_t& out) {
  int value = 0;
  if (xmlGetInt(doc, value, name)) out = static_cast<std::uint16_t>(value);
}

}  // namespace

DeviceManager::DeviceManager() {
  // The process-wide manager is destroyed at exit and logs while it stops: the log must be made
  // first so that it goes last.
  GetLogInstance();
}

DeviceManager::~DeviceManager() { stop(); }

DeviceManager& DeviceManager::instance() {
  static DeviceManager manager;
  return manager;
}

std::size_t DeviceManager::positionLocked(const std::string& mac) const {
  const auto it = positions_.find(macKey(mac));
  return it == positions_.end() ? kUnlisted : it->second;
}

void DeviceManager::appendLocked(const DeviceInfoPtr& device) {
  positions_[macKey(device->mac)] = devices_.container().size();
  devices_.container().push_back(device);
}

void DeviceManager::eraseLocked(std::size_t position) {
  auto& list = devices_.container();
  positions_.erase(macKey(list[position]->mac));
  list.erase(list.begin() + static_cast<std::ptrdiff_t>(position));
  // Removals are rare (a device gone, a user's delete); the list keeps its order.
  for (std::size_t i = position; i < list.size(); ++i) positions_[macKey(list[i]->mac)] = i;
}

void DeviceManager::clearDevices() {
  std::lock_guard guard(devices_);
  devices_.clear();
  positions_.clear();
}

bool DeviceManager::addOrUpdateDevice(const DeviceInfoPtr& device) {
  if (!device || device->mac.empty()) return false;
  std::lock_guard guard(devices_);
  const std::size_t position = positionLocked(device->mac);
  if (position == kUnlisted) {
    appendLocked(device);
    return true;
  }
  DeviceInfoPtr& listed = devices_.container()[position];
  if (*listed != *device) listed = device;
  return true;
}

void DeviceManager::removeDevice(const std::string& mac) {
  std::lock_guard guard(devices_);
  if (const std::size_t position = positionLocked(mac); position != kUnlisted) eraseLocked(position);
}

DeviceInfoPtr DeviceManager::findDevice(const std::string& mac) const {
  if (mac.empty()) return nullptr;
  std::lock_guard guard(devices_);
  const std::size_t position = positionLocked(mac);
  return position == kUnlisted ? nullptr : devices_.container()[position];
}

DeviceInfoPtr DeviceManager::getDevice(const char* mac) const { return mac ? findDevice(mac) : nullptr; }

DeviceInfoConstPtr DeviceManager::findRecord(const std::string& mac) const { return findDevice(mac); }

DeviceManager::Snapshot DeviceManager::snapshot() const {
  std::lock_guard guard(devices_);
  const auto& list = devices_.container();
  return Snapshot(list.begin(), list.end());
}

void DeviceManager::setFilter(Filter filter) {
  std::lock_guard guard(callablesMutex_);
  filter_ = std::move(filter);
}
void DeviceManager::setAdded(Added added) {
  std::lock_guard guard(callablesMutex_);
  added_ = std::move(added);
}
void DeviceManager::setChanged(Changed changed) {
  std::lock_guard guard(callablesMutex_);
  changed_ = std::move(changed);
}
void DeviceManager::setRemoved(Removed removed) {
  std::lock_guard guard(callablesMutex_);
  removed_ = std::move(removed);
}

void DeviceManager::onSearchResult(const char* mac, int event, const char* xml, void* user) {
  if (user) static_cast<DeviceManager*>(user)->handleSearchResult(mac, event, xml);
}

void DeviceManager::handleSearchResult(const char* macText, int event, const char* xml) {
  std::string mac;
  if (!macText || !normalizeMacText(macText, mac)) return;
  Filter filter;
  Added added;
  Changed changed;
  Removed removed;
  {
    std::lock_guard guard(callablesMutex_);
    filter = filter_;
    added = added_;
    changed = changed_;
    removed = removed_;
  }
  if (event == kDrelixDeviceFound || event == kDrelixDeviceChanged) {
    DeviceInfoPtr device = parseSearchResult(mac.c_str(), xml);
    if (!device || (filter && filter(device))) return;
    DeviceInfoPtr before;
    bool appended = false;
    {
      std::lock_guard guard(devices_);
      const std::size_t position = positionLocked(device->mac);
      if (position == kUnlisted) {
        appendLocked(device);
        appended = true;
      } else if (DeviceInfoPtr& listed = devices_.container()[position]; *listed != *device) {
        before = listed;
        listed = device;
      }
    }
    if (appended && added) added(device);
    if (before && changed) changed(before, device);
  } else if (event == kDrelixDeviceGone) {
    DeviceInfoPtr gone;
    {
      std::lock_guard guard(devices_);
      if (const std::size_t position = positionLocked(mac); position != kUnlisted) {
        gone = devices_.container()[position];
        eraseLocked(position);
      }
    }
    if (gone && removed) removed(gone);
  }
}

DeviceInfoPtr DeviceManager::parseSearchResult(const char* mac, const char* xml) {
  if (!xml) return nullptr;
  CMarkupSTL doc;
  if (!doc.SetDoc(xml)) return nullptr;
  doc.ResetPos();
  if (!doc.FindElem("multicastSearchResult") || !doc.IntoElem()) return nullptr;
  auto device = std::make_shared<DeviceInfo>(mac);
  if (enter(doc, "tcpIp")) {
    if (enter(doc, "ipAddr")) {
      doc.ResetMainPos();
      if (doc.FindElem("item") && doc.IntoElem()) {
        xmlGetString(doc, device->ip, "ip");
        xmlGetString(doc, device->mask, "mask");
        doc.OutOfElem();
        if (doc.FindElem("item") && doc.IntoElem()) {
          xmlGetString(doc, device->ip2, "ip");
          xmlGetString(doc, device->mask2, "mask");
          doc.OutOfElem();
        }
      }
      doc.OutOfElem();
    }
    doc.OutOfElem();
  }
  if (enter(doc, "port")) {
    readPort(doc, "dataPort", device->dataPort);
    readPort(doc, "httpPort", device->httpPort);
    doc.OutOfElem();
  }
  if (enter(doc, "productInfo")) {
    xmlGetString(doc, device->productSeries, "productSeries");
    xmlGetString(doc, device->softwareVer, "softwareVer");
    xmlGetString(doc, device->devName, "devName");
    xmlGetString(doc, device->softwareBuildDate, "softwareBulildDate");
    xmlGetString(doc, device->kernelVer, "kernelVer");
    xmlGetString(doc, device->hardwareVer, "hardwareVer");
    int value = 0;
    if (xmlGetInt(doc, value, "deviceActivated")) device->activated = value == 1 ? 0 : 1;
    xmlGetInt(doc, device->passwordLevel, "passwordLevel");
    xmlGetString(doc, device->productModel, "productModel");
    xmlGetInt(doc, device->build, "build");
    doc.OutOfElem();
  }
  return device;
}

}  // namespace zyr
