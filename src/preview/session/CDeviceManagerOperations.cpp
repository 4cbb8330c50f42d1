// The session manager's device operations: the framed-protocol login every framed request starts
// with, the two settings that travel over the framed protocol, activation, and the few requests
// over the device HTTP XML API.
#include <cstring>
#include <vector>

#include "core/crypto/Wiped.h"
#include "core/text/CMarkupSTL.h"
#include "device/framed/VerifiedGreetings.h"
#include "device/http/DeviceApi.h"
#include "device/http/DeviceInfoDocument.h"
#include "device/link/SWL_ConnectProc.h"
#include "device/link/TcpProbe.h"
#include "device/manager/DeviceAddress.h"
#include "log/LogObject.h"
#include "platform/search/DrelixSearch.h"
#include "preview/session/CDeviceManager.h"

namespace {

constexpr int kConnectTimeoutMs = 3000;
constexpr int kGreetingTimeoutMs = 2000;
constexpr int kHttpProbeTimeoutMs = 200;
constexpr std::size_t kApiNameField = 64;
constexpr int kHttpOk = 200;

// Statuses of the framed operations.
enum FramedStatus : int {
  kStatusSettingDone = 4,
  kStatusConnectFail = 5,
  kStatusUserPassword = 6,
  kStatusOverflow = 7,
  kStatusRefused = 8,
  kStatusSettingFailed = 13,
};

// The device's login errors that have a status of their own.
constexpr int kLoginUserPassword = 1;
constexpr int kLoginRefused = 2;
constexpr int kLoginOverflow = 6;

std::uint16_t framedPort(const MOVANTA::DEVICE_LOGIN_INFO& info) {
  return static_cast<std::uint16_t>(info.dataPort & 0xFFFF);
}

bool isUnset(const std::string& address) { return address.empty() || address == "0.0.0.0"; }

// Connects to address and reads the greeting; the link, or empty with *result the receive
// result (-1 when no connection was made).
CDeviceManager::LinkSlot greet(const std::string& address, std::uint16_t port, CDeviceManager::Greeting& greeting,
                               int* result) {
  *result = -1;
  SWL_ConnectProc* connector = SWL_ConnectProc::Create(address.c_str(), port);
  CDeviceManager::LinkSlot link(connector ? connector->ConnectLink(kConnectTimeoutMs) : nullptr);
  SWL_ConnectProc::Destroy(connector);
  if (!link) return link;
  *result = link->RecvExact(greeting.data(), static_cast<int>(greeting.size()), kGreetingTimeoutMs);
  if (*result != 0) link.reset();
  return link;
}

}  // namespace

int CDeviceManager::LoginErrorToStatus(int error) {
  switch (error) {
    case kLoginUserPassword:
      return kStatusUserPassword;
    case kLoginRefused:
      return kStatusRefused;
    case kLoginOverflow:
      return kStatusOverflow;
    default:
      return kStatusConnectFail;
  }
}

void CDeviceManager::CloseDevice(DeviceSlot& device, LinkSlot& link) {
  if (device) device->Release();
  device.reset();
  link.reset();
}

bool CDeviceManager::CreateDevice(DeviceSlot& device, LinkSlot& link, MOVANTA::DEVICE_LOGIN_INFO info, int& status,
                                  Greeting& greeting) {
  return createDevice(device, link, info, status, greeting, false);
}

bool CDeviceManager::CreateDVRDevice(DeviceSlot& device, LinkSlot& link, MOVANTA::DEVICE_LOGIN_INFO info, int& status,
                                     Greeting& greeting) {
  return createDevice(device, link, info, status, greeting, true);
}

bool CDeviceManager::createDevice(DeviceSlot& device, LinkSlot& link, const MOVANTA::DEVICE_LOGIN_INFO& info,
                                  int& status, Greeting& greeting, bool dvr) {
  const char* const function = dvr ? "CDeviceManager::CreateDVRDevice" : "CDeviceManager::CreateDevice";
  CloseDevice(device, link);
  // The login fields are fixed-width: a longer name or password would be cut, and a cut
  // password is a wrong one the device may count against the account.
  if (!info.credentialsFit()) {
    ZYR_LOG(2, "%s: user name or password too long, mac: %s", function, info.mac.c_str());
    status = kStatusUserPassword;
    return false;
  }
  const std::uint16_t port = framedPort(info);
  VerifiedGreetings& book = VerifiedGreetings::shared();
  // The second address is tried first once the device's greeting is known from a login that
  // named it; until then the first address goes first, and the second stands in for it. A
  // recorder's login reply names no device, so a recorder is asked only on its first address.
  std::vector<const std::string*> addresses;
  const bool second = !isUnset(info.ip2) && info.ip2 != info.ip && !dvr;
  const bool secondFirst = second && book.knows(info.mac);
  if (secondFirst) addresses.push_back(&info.ip2);
  addresses.push_back(&info.ip);
  if (second && !secondFirst) addresses.push_back(&info.ip2);

  for (const std::string* address : addresses) {
    int result = -1;
    link = greet(*address, port, greeting, &result);
    if (!link) {
      ZYR_LOG(address == addresses.back() ? 3 : 2, "connect failed %d, mac: %s, ip: %s:%d", result, info.mac.c_str(),
              address->c_str(), port);
      continue;
    }
    const VerifiedGreetings::Identity identity = VerifiedGreetings::Identity::of(greeting.data());
    // The first address is the device's own as the search reported it, and its login reply
    // still has to name the device; the second gets no credentials from a greeting that is not
    // the device's.
    if (address == &info.ip2 && book.match(info.mac, identity) == VerifiedGreetings::Match::kOther) {
      ZYR_LOG(2, "%s: another device greets on %s, mac: %s", function, address->c_str(), info.mac.c_str());
      link.reset();
      continue;
    }
    device = std::make_unique<CNetIPCDevice>();
    int error = 0;
    if (!device->CreateFromLink(link.get(), greeting, &error)) {
      status = LoginErrorToStatus(error);
      CloseDevice(device, link);
      return false;
    }
    link.release();  // the device's from now on
    const int login =
        dvr ? device->DvrLogin(info.user, info.password.get()) : device->Login(info.user, info.password.get());
    if (login != 0) {
      ZYR_LOG(3, "login failed %d, mac: %s, ip: %s:%d", login, info.mac.c_str(), address->c_str(), port);
      status = LoginErrorToStatus(login);
      CloseDevice(device, link);
      return false;
    }
    if (!dvr) {
      if (!VerifiedGreetings::loginNamesDevice(device->Device()->LoginInfo(), info.mac)) {
        // Nothing is sent on a connection to another device, and what it greeted with stays unknown.
        ZYR_LOG(2, "%s: another device answers on %s, mac: %s", function, address->c_str(), info.mac.c_str());
        CloseDevice(device, link);
        continue;
      }
      book.remember(info.mac, identity);
    }
    return true;
  }
  status = kStatusConnectFail;
  return false;
}

int CDeviceManager::SendDeviceApi(MOVANTA::DEVICE_LOGIN_INFO info, std::string api) {
  int status = 0;
  DeviceSlot device;
  LinkSlot link;
  Greeting greeting{};
  if (!CreateDevice(device, link, info, status, greeting)) {
    zyr::wipe(info.body);
    return status;
  }
  // The API name in a zero-padded field of its own, then the body.
  if (api.size() >= kApiNameField) api.resize(kApiNameField - 1);
  std::vector<char> packet(kApiNameField + info.body.size(), '\0');
  std::memcpy(packet.data(), api.data(), api.size());
  if (!info.body.empty()) std::memcpy(packet.data() + kApiNameField, info.body.data(), info.body.size());
  const int result = device->RequestApi(packet.data(), static_cast<int>(packet.size()));
  CloseDevice(device, link);
  // The body may carry a password (the password and user changes): no copy outlives the call.
  zyr::wipeBytes(packet.data(), packet.size());
  zyr::wipe(info.body);
  return result == 0 ? kStatusSettingDone : kStatusSettingFailed;
}

int CDeviceManager::settingWithRetry(MOVANTA::DEVICE_LOGIN_INFO& info, const char* api) {
  int status = SendDeviceApi(info, api);
  // A request the device did not take is sent once more; a login failure or success is final.
  if (status == kStatusSettingFailed) status = SendDeviceApi(info, api);
  zyr::wipe(info.body);
  return status;
}

int CDeviceManager::SetDateAndTime(MOVANTA::DEVICE_LOGIN_INFO info) {
  if (auto ops = operations()) return ops->SetDateAndTime(std::move(info));
  const int status = settingWithRetry(info, "SetDateAndTime");
  notify(MOVANTA::kCfgFramedSetting, info.mac.c_str(), info.ip2.c_str(), true, status);
  return status;
}

int CDeviceManager::SetImageOsdConfig(MOVANTA::DEVICE_LOGIN_INFO info) {
  if (auto ops = operations()) return ops->SetImageOsdConfig(std::move(info));
  const int status = settingWithRetry(info, "SetImageOsdConfig");
  notify(MOVANTA::kCfgFramedSetting, info.mac.c_str(), info.ip2.c_str(), true, status);
  return status;
}

int CDeviceManager::activateDevice(const std::shared_ptr<zyr::DeviceInfo>& device, const std::string& password,
                                   bool onvif) {
  if (auto ops = operations()) return ops->activateDevice(device, password, onvif);
  if (!device) return kDrelixBadArgument;
  ZYR_LOG(1, "activate device, onvif: %d, mac: %s", onvif ? 1 : 0, device->mac.c_str());
  const std::string address = selectDeviceIp(device, device->httpPort);
  const int result =
      DRELIX_ActivateDevice(device->softwareVer.c_str(), address.c_str(), device->httpPort, password.c_str(), onvif);
  notify(MOVANTA::kCfgActivation, device->mac.c_str(), "", true, result);
  return result;
}

std::string CDeviceManager::httpAddress(const MOVANTA::DEVICE_LOGIN_INFO& info) {
  const auto port = static_cast<std::uint16_t>(info.httpPort & 0xFFFF);
  const bool second = !isUnset(info.ip2) && probeTcpConnectHost(info.ip2.c_str(), port, kHttpProbeTimeoutMs);
  return second ? info.ip2 : info.ip;
}

std::shared_ptr<DeviceApi> CDeviceManager::GetDeviceApi(const MOVANTA::DEVICE_LOGIN_INFO& info) {
  const auto port = static_cast<std::uint16_t>(info.httpPort & 0xFFFF);
  auto api = DeviceApi::create(info.mac, httpAddress(info), port);
  api->setUser(info.user).setPassword(info.password.get());
  return api;
}

bool CDeviceManager::GetDeviceInfo(MOVANTA::DEVICE_LOGIN_INFO& info, CMarkupSTL& reply) {
  if (auto ops = operations()) return ops->GetDeviceInfo(info, reply);
  return GetDeviceApi(info)->getXml("GetDeviceInfo", reply) == kHttpOk;
}

std::string CDeviceManager::ParseDeviceName(CMarkupSTL& reply) {
  return DeviceInfoDocument::field(reply, "deviceName");
}

bool CDeviceManager::GetSpecialProtocolProduct(MOVANTA::DEVICE_LOGIN_INFO& info, CMarkupSTL& reply) {
  return GetDeviceApi(info)->getSpecialProtocolProduct(reply) == kHttpOk;
}

bool CDeviceManager::GetDeviceTime(MOVANTA::DEVICE_LOGIN_INFO& info, std::string& time) {
  if (auto ops = operations()) return ops->GetDeviceTime(info, time);
  auto api = GetDeviceApi(info);
  api->setLog(false);  // asked every few seconds: no log records
  CMarkupSTL reply;
  if (api->getXml("GetDateAndTime", reply) != kHttpOk) return false;
  reply.ResetPos();
  if (!reply.FindElem("config") || !reply.IntoElem() || !reply.FindElem("time") || !reply.IntoElem() ||
      !reply.FindElem("synchronizeInfo") || !reply.IntoElem() || !reply.FindElem("currentTime"))
    return false;
  time = reply.GetData();
  return true;
}

namespace {

std::shared_ptr<DeviceApi> securityApi(const std::shared_ptr<zyr::DeviceInfo>& device, const std::string& user,
                                       const std::string& password) {
  auto api = DeviceApi::create(device->mac, selectDeviceIp(device, device->httpPort), device->httpPort);
  api->setUser(user).setPassword(password);
  return api;
}

}  // namespace

int CDeviceManager::GetSecurityQuestion(const std::shared_ptr<zyr::DeviceInfo>& device, const std::string& user,
                                        const std::string& password, CMarkupSTL& reply) {
  if (auto ops = operations()) return ops->GetSecurityQuestion(device, user, password, reply);
  if (!device) return -1;
  return securityApi(device, user, password)->getXml("GetSecurityQuestion", reply);
}

int CDeviceManager::SetSecurityQuestion(const std::shared_ptr<zyr::DeviceInfo>& device, const std::string& user,
                                        const std::string& password, const std::string& body, CMarkupSTL& reply) {
  if (auto ops = operations()) return ops->SetSecurityQuestion(device, user, password, body, reply);
  if (!device) return -1;
  return securityApi(device, user, password)->postXml("SetSecurityQuestion", body, reply);
}
