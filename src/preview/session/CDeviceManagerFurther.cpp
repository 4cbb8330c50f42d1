// The session manager's older framed-protocol operations: configuration reads and writes, the
// stream setting, the special-protocol test and the upgrade over the framed protocol, and the
// state of the preview's own device.
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include "device/upgrade/UpgradePackage.h"
#include "platform/log/LogObject.h"
#include "preview/session/CDeviceManager.h"

namespace {

constexpr int kStatusRead = 3;
constexpr int kStatusSettingDone = 4;
constexpr int kStatusPackageRefused = 10;
constexpr int kStatusTransferFailed = 11;
constexpr int kStatusReadFailed = 12;
constexpr int kStatusSettingFailed = 13;
constexpr int kStatusUpgraded = 2;
constexpr int kLinkStateNoDevice = 4;
constexpr int kReadAttempts = 2;

// The package trailer of a framed upgrade.
constexpr std::uint32_t kTrailerMark = 0x64616568;  // "head", lowest byte first
constexpr std::size_t kShortTrailer = 16;
constexpr std::size_t kLongTrailer = 64;
constexpr std::uint32_t kShortTrailerKind = 2;
constexpr std::size_t kMinimumPackage = 10;
constexpr int kUpgradeBlocks = 100;
constexpr int kUpgradeDonePercent = 99;
constexpr int kProgressNothingNew = 3;
constexpr auto kUpgradePollPause = std::chrono::milliseconds(100);
// A device whose progress stands still this long has given up the transfer.
constexpr auto kUpgradeStallLimit = std::chrono::seconds(120);

std::uint32_t wordAt(const std::string& bytes, std::size_t offset) {
  std::uint32_t value = 0;
  for (int i = 3; i >= 0; --i) value = (value << 8) | static_cast<unsigned char>(bytes[offset + i]);
  return value;
}

}  // namespace

int CDeviceManager::GetHttpInfoEx(MOVANTA::DEVICE_LOGIN_INFO info, const std::string& api, std::string& reply) {
  reply.clear();
  int status = 0;
  DeviceSlot device;
  LinkSlot link;
  Greeting greeting{};
  if (!CreateDevice(device, link, info, status, greeting)) return status;
  const int result = device->RequestApiEx(api.c_str(), static_cast<int>(api.size()), reply, info.body.data(),
                                          static_cast<int>(info.body.size()));
  CloseDevice(device, link);
  if (result != 0) {
    ZYR_LOG(2, "get info failed %d, mac: %s, api: %s", result, info.mac.c_str(), api.c_str());
    reply.clear();
    return kStatusReadFailed;
  }
  ZYR_LOG(1, "get info succeed, mac: %s, api: %s", info.mac.c_str(), api.c_str());
  return kStatusRead;
}

std::array<std::string, 3> CDeviceManager::ReadDeviceConfigs(MOVANTA::DEVICE_LOGIN_INFO info) {
  static const char* const kReads[] = {"GetStreamCaps", "GetVideoStreamConfig", "GetImageConfig"};
  std::array<std::string, 3> replies;
  int status = kStatusRead;
  info.body.clear();
  for (std::size_t i = 0; i < replies.size() && status == kStatusRead; ++i) {
    for (int attempt = 0; attempt < kReadAttempts; ++attempt) {
      status = GetHttpInfoEx(info, kReads[i], replies[i]);
      if (status == kStatusRead || status != kStatusReadFailed) break;
    }
  }
  notify(MOVANTA::kCfgConfigRead, info.mac.c_str(), info.ip2.c_str(), true, status);
  return replies;
}

void CDeviceManager::SetVideoStreamConfig(MOVANTA::DEVICE_LOGIN_INFO info) {
  const int status = settingWithRetry(info, "SetVideoStreamConfig");
  notify(MOVANTA::kCfgFramedSetting, info.mac.c_str(), info.ip2.c_str(), true, status);
}

bool CDeviceManager::IsSpecialProtocolProduct(MOVANTA::DEVICE_LOGIN_INFO info) {
  info.body.clear();
  std::string reply;
  for (int attempt = 0; attempt < kReadAttempts; ++attempt) {
    if (GetHttpInfoEx(info, "GetSpecialProtocolProduct", reply) == kStatusRead) return true;
  }
  return false;
}

void CDeviceManager::WriteConfig(MOVANTA::DEVICE_LOGIN_INFO info) {
  int status = 0;
  DeviceSlot device;
  LinkSlot link;
  Greeting greeting{};
  if (CreateDevice(device, link, info, status, greeting)) {
    status = device->WriteConfigItems(info.body.data(), static_cast<int>(info.body.size())) == 0 ? kStatusSettingDone
                                                                                                 : kStatusSettingFailed;
    CloseDevice(device, link);
  }
  info.body.clear();
  notify(MOVANTA::kCfgFramedSetting, info.mac.c_str(), info.ip2.c_str(), true, status);
}

void CDeviceManager::UpgradeDevice(MOVANTA::DEVICE_LOGIN_INFO info, const std::string& softwareVersion) {
  int status = 0;
  DeviceSlot device;
  LinkSlot link;
  Greeting greeting{};
  if (!CreateDevice(device, link, info, status, greeting)) {
    notify(MOVANTA::kCfgBatchStep, info.mac.c_str(), info.ip2.c_str(), true, status);
    return;
  }
  const std::string& package = info.body;
  const DEVICE_HELLO hello = DEVICE_HELLO::decode(greeting.data());
  const bool newFormat = upgradeType() != 0;
  status = kStatusPackageRefused;
  bool accepted = package.size() >= kMinimumPackage;
  if (accepted && !newFormat && compareVersionText(softwareVersion, "5.0.0") < 0) {
    // Older firmware takes only the package form it was built for.
    const bool gzip = IsGzipPackage(package.data(), package.size());
    accepted = compareVersionText(softwareVersion, "4.0.2") < 0 ? !gzip : gzip;
  }
  std::size_t payload = package.size();
  if (accepted) {
    if (newFormat) {
      accepted = package.size() >= kShortTrailer && wordAt(package, package.size() - kShortTrailer) == kTrailerMark &&
                 wordAt(package, package.size() - kShortTrailer + 4) == kShortTrailerKind &&
                 wordAt(package, package.size() - 4) == hello.productType;
      payload = package.size() - kShortTrailer;
    } else {
      accepted = package.size() >= kLongTrailer && wordAt(package, package.size() - kLongTrailer) == kTrailerMark &&
                 wordAt(package, package.size() - kLongTrailer + 8) == hello.productType;
      payload = package.size() - kLongTrailer;
    }
  }
  if (!accepted) {
    ZYR_LOG(2, "upgrade package refused, mac: %s", info.mac.c_str());
  } else {
    // A hundred blocks; the first one carries the remainder as well.
    const std::size_t block = payload / kUpgradeBlocks;
    const std::size_t first = payload % kUpgradeBlocks + block;
    std::size_t offset = 0;
    int index = 1;
    int percent = 0;
    bool done = false;
    std::vector<char> message;
    auto lastChange = std::chrono::steady_clock::now();
    for (;;) {
      int estimate = 0;
      const int progress = device->GetUpgradeProgress(&percent, static_cast<std::uint32_t>(payload), &estimate);
      if (progress == 0 && percent >= kUpgradeDonePercent) {
        done = true;
        break;
      }
      if (progress != 0 && progress != kProgressNothingNew) break;
      if (progress == 0) lastChange = std::chrono::steady_clock::now();
      if (index > kUpgradeBlocks && std::chrono::steady_clock::now() - lastChange > kUpgradeStallLimit) break;
      if (index <= kUpgradeBlocks) {
        const std::size_t size = index == 1 ? first : block;
        message.assign(4 + size, '\0');
        const auto number = static_cast<std::uint32_t>(index);
        std::memcpy(message.data(), &number, 4);
        std::memcpy(message.data() + 4, package.data() + offset, size);
        if (device->SendUpgradeData(message.data(), static_cast<int>(message.size()), upgradeType()) != 0) break;
        offset += size;
        ++index;
      }
      std::this_thread::sleep_for(kUpgradePollPause);
    }
    status = done ? kStatusUpgraded : kStatusTransferFailed;
  }
  CloseDevice(device, link);
  info.body.clear();
  notify(MOVANTA::kCfgBatchStep, info.mac.c_str(), info.ip2.c_str(), true, status);
}

int CDeviceManager::GetLinkState() {
  std::lock_guard<std::mutex> lock(mutex_);
  return previewDevice_ && previewDevice_->HasDevice() ? previewDevice_->GetLinkState() : kLinkStateNoDevice;
}

bool CDeviceManager::IsDeviceClosed() {
  std::lock_guard<std::mutex> lock(mutex_);
  return !previewDevice_ || !previewDevice_->HasDevice();
}
