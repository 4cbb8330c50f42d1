#pragma once

#include <functional>
#include <string>

#include "core/LockedVector.h"
#include "core/MessageThread.h"
#include "device/DeviceInfo.h"

namespace zyr {

// The process-wide device controller: the locked list of found devices that the search wrapper
// feeds, lookups by MAC (case ignored), and the device operations built on it. Every list
// operation holds the list's lock; records handed out stay valid after they leave the list.
class DeviceManager {
 public:
  using Filter = std::function<bool(const DeviceInfoPtr&)>;  // true: drop the device
  using Added = std::function<void(const DeviceInfoPtr&)>;
  using Changed = std::function<void(const DeviceInfoPtr& before, const DeviceInfoPtr& after)>;
  using Removed = std::function<void(const DeviceInfoPtr&)>;

  DeviceManager();
  ~DeviceManager();
  DeviceManager(const DeviceManager&) = delete;
  DeviceManager& operator=(const DeviceManager&) = delete;

  static DeviceManager& instance();

  // False for no record or an empty mac. A listed record with the same mac (case ignored) is
  // replaced when the two differ and kept when they do not; otherwise the record is appended.
  bool addOrUpdateDevice(const DeviceInfoPtr& device);
  void removeDevice(const std::string& mac);
  DeviceInfoPtr findDevice(const std::string& mac) const;
  DeviceInfoPtr getDevice(const char* mac) const;
  std::size_t deviceCount() const { return devices_.size(); }
  void clearDevices() { devices_.clear(); }

  // The manager's own search feed, when it runs the search library itself (called on the search
  // thread). The callables run on that thread after the list's lock is left.
  static void onSearchResult(const char* mac, int event, const char* xml, void* user);
  void handleSearchResult(const char* mac, int event, const char* xml);
  static DeviceInfoPtr parseSearchResult(const char* mac, const char* xml);

  void setFilter(Filter filter);
  void setAdded(Added added);
  void setChanged(Changed changed);
  void setRemoved(Removed removed);
  int searchInterval() const { return searchInterval_; }

 private:
  std::mutex callablesMutex_;
  Filter filter_;
  Added added_;
  Changed changed_;
  Removed removed_;
  int searchInterval_ = 5;
  LockedVector<DeviceInfoPtr> devices_{true};
  MessageThread worker_;
  bool running_ = false;
};

}  // namespace zyr
