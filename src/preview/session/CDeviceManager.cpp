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

// Results told while no device link stands behind the manager.
constexpr std::int32_t kPreviewConnectFail = 5;
constexpr std::int32_t kSettingFailed = 13;
constexpr int kHttpOk = 200;
constexpr int kNoDevice = -1;

// The HTTP device API of the device a login record names, at the address it is reached at.
std::shared_ptr<DeviceApi> loginApi(const MOVANTA::DEVICE_LOGIN_INFO& info) {
  auto device = std::make_shared<zyr::DeviceInfo>(info.mac);
  device->ip = info.address;
  device->ip2 = info.alternateAddress == info.address ? std::string() : info.alternateAddress;
  device->httpPort = static_cast<std::uint16_t>(info.httpPort);
  device->dataPort = static_cast<std::uint16_t>(info.dataPort);
  return zyr::DeviceManager::instance().createDeviceApi(device, info.user, info.password.get());
}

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
  notify(MOVANTA::kCfgPreviewStarting, info.mac.c_str(), info.alternateAddress.c_str(), false, 0);
  // No player stands behind the manager yet: the preview cannot connect.
  notify(MOVANTA::kCfgPreviewResult, info.mac.c_str(), info.alternateAddress.c_str(), true, kPreviewConnectFail);
}

void CDeviceManager::SetDateAndTime(MOVANTA::DEVICE_LOGIN_INFO info) {
  if (auto ops = operations()) return ops->SetDateAndTime(std::move(info));
  notify(MOVANTA::kCfgFramedSetting, info.mac.c_str(), info.alternateAddress.c_str(), true, kSettingFailed);
}

void CDeviceManager::SetImageOsdConfig(MOVANTA::DEVICE_LOGIN_INFO info) {
  if (auto ops = operations()) return ops->SetImageOsdConfig(std::move(info));
  notify(MOVANTA::kCfgFramedSetting, info.mac.c_str(), info.alternateAddress.c_str(), true, kSettingFailed);
}

int CDeviceManager::activateDevice(const std::shared_ptr<zyr::DeviceInfo>& device, const std::string& password,
                                   bool onvif) {
  if (auto ops = operations()) return ops->activateDevice(device, password, onvif);
  if (!device) return kPreviewConnectFail;
  ZYR_LOG(1, "activate device, onvif: %d, mac: %s", onvif ? 1 : 0, device->mac.c_str());
  // The device may still answer only at its old address after an address change.
  const std::string address = selectReachableAddress(device->ip, device->ip2, device->httpPort);
  const int result =
      DRELIX_ActivateDevice(device->softwareVer.c_str(), address.c_str(), device->httpPort, password.c_str(), onvif);
  notify(MOVANTA::kCfgActivation, device->mac.c_str(), "", true, result);
  return result;
}

void CDeviceManager::setUpgradeType(int type) {
  std::lock_guard<std::mutex> lock(mutex_);
  upgradeType_ = type;
}

int CDeviceManager::upgradeType() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return upgradeType_;
}

bool CDeviceManager::GetDeviceInfo(MOVANTA::DEVICE_LOGIN_INFO& info, CMarkupSTL& reply) {
  if (auto ops = operations()) return ops->GetDeviceInfo(info, reply);
  const auto api = loginApi(info);
  return api && api->getXml("GetDeviceInfo", reply) == kHttpOk;
}

std::string CDeviceManager::ParseDeviceName(CMarkupSTL& reply) {
  reply.ResetPos();
  if (!reply.FindElem("config") || !reply.IntoElem() || !reply.FindElem("deviceInfo") || !reply.IntoElem() ||
      !reply.FindElem("deviceName"))
    return {};
  return reply.GetData();
}

bool CDeviceManager::GetDeviceTime(MOVANTA::DEVICE_LOGIN_INFO& info, std::string& time) {
  time.clear();
  if (auto ops = operations()) return ops->GetDeviceTime(info, time);
  const auto api = loginApi(info);
  CMarkupSTL reply;
  if (!api || api->getXml("GetDateAndTime", reply) != kHttpOk) return false;
  reply.ResetPos();
  if (!reply.FindElem("config") || !reply.IntoElem() || !reply.FindElem("time") || !reply.IntoElem() ||
      !reply.FindElem("synchronizeInfo") || !reply.IntoElem() || !reply.FindElem("currentTime"))
    return false;
  time = reply.GetData();
  return true;
}

int CDeviceManager::GetSecurityQuestion(const std::shared_ptr<zyr::DeviceInfo>& device, const std::string& user,
                                        const std::string& password, CMarkupSTL& reply) {
  if (auto ops = operations()) return ops->GetSecurityQuestion(device, user, password, reply);
  const auto api = zyr::DeviceManager::instance().createDeviceApi(device, user, password);
  return api ? api->getXml("GetSecurityQuestion", reply) : kNoDevice;
}

int CDeviceManager::SetSecurityQuestion(const std::shared_ptr<zyr::DeviceInfo>& device, const std::string& user,
                                        const std::string& password, const CMarkupSTL& request) {
  if (auto ops = operations()) return ops->SetSecurityQuestion(device, user, password, request);
  const auto api = zyr::DeviceManager::instance().createDeviceApi(device, user, password);
  CMarkupSTL reply;
  return api ? api->postXml("SetSecurityQuestion", request.GetDoc(), reply) : kNoDevice;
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
