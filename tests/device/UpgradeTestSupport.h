#pragma once

// Helpers of the upgrade tests: package files of every kind, short limits, a listener that
// records everything, and a device list fed by the simulator's restarts in place of search.

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "DeviceSimulator.h"
#include "Gate.h"
#include "SimFramedCodec.h"
#include "TestSupport.h"
#include "device/search/DeviceInfo.h"
#include "device/upgrade/UpgradeListener.h"
#include "device/upgrade/UpgradeManager.h"
#include "device/upgrade/UpgradePackage.h"
#include "device/upgrade/UpgradeSettings.h"
#include "device/upgrade/UpgradeTask.h"

namespace upgradetest {

using namespace std::chrono_literals;

constexpr std::uint32_t kProductType = 0x3240;  // what the simulator's greeting announces

enum class Kind { Plain, Gzip, NewFormat };
enum class Trailer { None, Software, Other };

struct PackageRecipe {
  Kind kind = Kind::Plain;
  std::size_t payload = 10000;  // bytes before the trailer, the kind's first bytes included
  Trailer trailer = Trailer::Software;
  std::uint32_t head = UpgradePackageTrailer::kHeadFlag;
  std::uint32_t contentKind = 2;  // Other trailers
  std::uint32_t productType = kProductType;
};

// Bytes no two positions of which repeat in a short period, so a block out of place shows.
inline std::string payloadBytes(std::size_t size) {
  std::string out(size, '\0');
  for (std::size_t i = 0; i < size; ++i) out[i] = static_cast<char>((i * 131 + i / 251 + 7) & 0xFF);
  return out;
}

inline std::string makePackage(const PackageRecipe& recipe) {
  std::string bytes = payloadBytes(recipe.payload);
  static const unsigned char gzip[10] = {0x1F, 0x8B, 0x08, 0x00, 0, 0, 0, 0, 0x00, 0x03};
  static const unsigned char newFormat[4] = {0x18, 0x01, 0x22, 0x20};
  if (recipe.kind == Kind::Gzip)
    bytes.replace(0, std::min<std::size_t>(10, bytes.size()),
                  std::string(reinterpret_cast<const char*>(gzip), std::min<std::size_t>(10, bytes.size())));
  if (recipe.kind == Kind::NewFormat)
    bytes.replace(0, std::min<std::size_t>(4, bytes.size()),
                  std::string(reinterpret_cast<const char*>(newFormat), std::min<std::size_t>(4, bytes.size())));
  if (recipe.kind == Kind::Plain && !bytes.empty() && static_cast<unsigned char>(bytes[0]) == 0x1F) bytes[0] = 0x1E;
  using SimFramedCodec::word;
  if (recipe.trailer == Trailer::Software)
    bytes += word(recipe.head) + word(0x1) + word(recipe.productType) + std::string(52, 'T');
  if (recipe.trailer == Trailer::Other)
    bytes += word(recipe.head) + word(recipe.contentKind) + word(0xABCD) + word(recipe.productType);
  return bytes;
}

inline UpgradePackagePtr sharedPackage(const PackageRecipe& recipe) {
  return std::make_shared<const std::string>(makePackage(recipe));
}

inline std::string md5Upper(const std::string& bytes) { return SimFramedCodec::md5HexUpper(bytes); }

// Limits short enough for tests, long enough for a loaded machine under the sanitizers.
inline UpgradeSettings quickSettings() {
  UpgradeSettings s;
  s.tryMaxCount = 30;
  s.tryMaxCountSingle = 2;
  s.upgradeModeMs = 2000;
  s.progressMs = 1500;
  s.completeMs = 1500;
  s.offlineMs = 3000;
  s.rebootMs = 3000;
  s.ip2ChangeMs = 1000;
  s.retryPauseMs = 20;
  s.upgradeModeSettleMs = 20;
  s.connectMs = 1500;
  s.pollMs = 20;
  s.probeMs = 50;
  s.offlineAfterMs = 100;
  s.ip2PollMs = 20;
  return s;
}

// The record search would hand over for a simulated device as it is now.
inline zyr::DeviceInfoPtr recordOf(const SimDevice& device) {
  auto info = std::make_shared<zyr::DeviceInfo>(device.mac());
  info->devName = device.config().name;
  info->ip = device.address();
  info->dataPort = device.dataPort();
  info->httpPort = device.httpPort();
  info->productModel = device.config().dvr ? "DVR" : device.config().model;
  info->softwareVer = device.softwareVersion();
  info->build = device.softwareBuild();
  info->activated = device.state().activated ? 1 : 0;
  return info;
}

// Records every listener call; thread-safe.
class RecordingListener : public UpgradeListener {
 public:
  struct Call {
    std::string what;
    std::string mac;
    int a = 0;
    int b = 0;
  };
  void onUpgradeStart(const std::string& mac) override { add({"start", mac}); }
  void onUpgradeAttempt(const std::string& mac) override { add({"attempt", mac}); }
  void onUpgradeStatusChanged(const std::string& mac, int oldStatus, int newStatus) override {
    add({"status", mac, oldStatus, newStatus});
  }
  void onUpgradeProgress(const std::string& mac, int percent) override { add({"progress", mac, percent}); }
  void onUpgradeFinished(const std::string& mac, int status) override { add({"finished", mac, status}); }

  std::vector<Call> calls(const std::string& what = {}, const std::string& mac = {}) const {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<Call> out;
    for (const Call& c : calls_)
      if ((what.empty() || c.what == what) && (mac.empty() || c.mac == mac)) out.push_back(c);
    return out;
  }
  std::size_t count(const std::string& what, const std::string& mac = {}) const { return calls(what, mac).size(); }
  // The final status of mac, or -100 while it has none.
  int finished(const std::string& mac) const {
    const auto f = calls("finished", mac);
    return f.empty() ? -100 : f.back().a;
  }
  int maxProgress(const std::string& mac) const {
    int most = -1;
    for (const Call& c : calls("progress", mac)) most = std::max(most, c.a);
    return most;
  }
  bool waitFinished(const std::string& mac, std::chrono::milliseconds limit = 30s) const {
    return testsupport::waitFor([&] { return count("finished", mac) > 0; }, limit);
  }

 private:
  void add(Call c) {
    std::lock_guard<std::mutex> lock(mutex_);
    calls_.push_back(std::move(c));
  }
  mutable std::mutex mutex_;
  std::vector<Call> calls_;
};

// Stands in for the device list that search feeds: when a simulated device restarts it is
// reported gone, and when it is back its fresh record reaches the upgrade (the way the main
// window forwards search events). Once the feed is gone no call of it reaches the upgrade.
class PresenceFeed {
 public:
  PresenceFeed(DeviceSimulator& simulator, UpgradeManager& manager) : simulator_(simulator) {
    simulator_.setPresenceListener([gate = gate_, &manager](const std::shared_ptr<SimDevice>& device, bool online) {
      gate->runIfOpen([&] {
        if (!online) {
          manager.notifyDeviceOffline(device->mac());
          return;
        }
        manager.updateDeviceInfo(recordOf(*device));
        manager.notifyDeviceOnline(device->mac());
      });
    });
  }
  PresenceFeed(DeviceSimulator& simulator, UpgradeTask& task) : simulator_(simulator) {
    simulator_.setPresenceListener([gate = gate_, &task](const std::shared_ptr<SimDevice>& device, bool online) {
      gate->runIfOpen([&] {
        if (!online || device->mac() != task.mac()) return;
        task.setDeviceInfo(recordOf(*device));
        task.notifyDeviceOnline();
      });
    });
  }
  ~PresenceFeed() {
    simulator_.setPresenceListener(nullptr);
    // A call under way on a restart thread ends before the upgrade it feeds may go.
    gate_->close();
  }
  PresenceFeed(const PresenceFeed&) = delete;
  PresenceFeed& operator=(const PresenceFeed&) = delete;

 private:
  DeviceSimulator& simulator_;
  std::shared_ptr<testsupport::Gate> gate_ = std::make_shared<testsupport::Gate>(true);
};

}  // namespace upgradetest
