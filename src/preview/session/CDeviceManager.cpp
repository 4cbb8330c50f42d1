#include "preview/session/CDeviceManager.h"

#include <cstring>

#include "device/http/DeviceApi.h"
#include "device/manager/DeviceAddress.h"
#include "device/manager/DeviceManager.h"
#include "platform/log/LogObject.h"
#include "platform/search/DrelixSearch.h"

namespace {

void copyText(char* out, std::size_t size, const char* text) {
  if (!text) return;
  std::strncpy(out, text, size - 1);
  out[size - 1] = '\0';
}

// The result told while no player stands behind the manager.
constexpr std::int32_t kPreviewConnectFail = 5;

}  // namespace

CDeviceManager* CDeviceManager::GetInstance() {
  // Never destroyed: observers and worker threads may still reach it while the process ends.
  static CDeviceManager* const instance = new CDeviceManager;
  return instance;
}

std::shared_ptr<SessionOperations> CDeviceManager::operations() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return operations_;
}

void CDeviceManager::setOperations(std::shared_ptr<SessionOperations> operations) {
  std::lock_guard<std::mutex> lock(mutex_);
  operations_ = std::move(operations);
}

void CDeviceManager::StartPreview(const MOVANTA::DEVICE_LOGIN_INFO& info, bool rtsp) {
  if (auto ops = operations()) return ops->StartPreview(info, rtsp);
  notify(MOVANTA::kCfgPreviewStarting, info.mac.c_str(), info.ip2.c_str(), false, 0);
  // No player stands behind the manager yet: the preview cannot connect.
  notify(MOVANTA::kCfgPreviewResult, info.mac.c_str(), info.ip2.c_str(), true, kPreviewConnectFail);
}

void CDeviceManager::setUpgradeType(int type) {
  std::lock_guard<std::mutex> lock(mutex_);
  upgradeType_ = type;
}

int CDeviceManager::upgradeType() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return upgradeType_;
}

void CDeviceManager::setUpgradeStallLimit(std::chrono::milliseconds limit) {
  std::lock_guard<std::mutex> lock(mutex_);
  upgradeStallLimit_ = limit;
}

std::chrono::milliseconds CDeviceManager::upgradeStallLimit() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return upgradeStallLimit_;
}

void CDeviceManager::StopPreview() {
  if (auto ops = operations()) return ops->StopPreview();
  {
    std::lock_guard<std::mutex> lock(mutex_);
    previewing_ = false;
  }
  notify(MOVANTA::kCfgPreviewStopped, "", "", false, 0);
}

void CDeviceManager::ShutdownPreview() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (shutDown_) return;
  shutDown_ = true;
  ZYR_LOG(1, "preview shut down");
}

void CDeviceManager::SetPlayWindow(std::uintptr_t window, int left, int top, int width, int height) {
  std::lock_guard<std::mutex> lock(mutex_);
  playWindow_ = PlayWindow{window, left, top, width, height};
}

void CDeviceManager::notify(std::int32_t kind, const char* mac, const char* ip, bool hasValue, std::int32_t value) {
  MOVANTA::CFG_BLOCK_DATA data;
  data.kind = kind;
  copyText(data.mac, sizeof data.mac, mac);
  copyText(data.ip, sizeof data.ip, ip);
  data.dataLength = hasValue ? static_cast<std::int32_t>(sizeof value) : 0;
  data.value = hasValue ? value : 0;
  NotifyObservers(data);
}
