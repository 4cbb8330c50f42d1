// The session manager's older framed-protocol operations: configuration reads and writes, the
// stream setting, the special-protocol test and the upgrade over the framed protocol, and the
// state of the preview's own device.
#include <algorithm>
#include <chrono>
#include <cstring>
#include <initializer_list>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "core/crypto/Wiped.h"
#include "core/text/CBase64Codec.h"
#include "core/text/CMarkupSTL.h"
#include "device/framed/FramedConfigItems.h"
#include "device/framed/NetProtocol.h"
#include "device/http/DeviceApi.h"
#include "device/upgrade/UpgradePackage.h"
#include "log/LogObject.h"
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
// The device's 98 % as the progress reports it (one below the device's own figure). From there the
// device is silent until it restarts, and the device layer's own finishing wait bounds the poll.
constexpr int kUpgradeFinishingPercent = 97;

// The recorders' upgrade exchange.
constexpr std::uint32_t kRecorderUpgradeStarted = 0xA0001;
constexpr std::uint32_t kRecorderUpgradeFailed = 0xA0003;
constexpr std::uint32_t kRecorderUpgradeProgress = 0xA0004;
constexpr std::uint32_t kRecorderUpgradeData = 0xA02;
constexpr std::uint32_t kRecorderRefusal255 = 255;
constexpr std::uint32_t kRecorderRefusal21 = 21;
constexpr int kStatusRecorder101 = 101;
constexpr int kStatusRecorder102 = 102;
// The configuration items the image settings are kept in on older firmware.
constexpr std::uint32_t kImageItems = 0x0500;
constexpr int kPreviewStream = 1;

// Configuration items: {id, length, bytes} each, lowest byte first.
constexpr std::uint32_t kItemList = 0xE3E;
constexpr std::uint32_t kFrameRateLimits = 0xE58;
constexpr std::uint32_t kBitRateLimits = 0xE59;
constexpr std::uint32_t kUserItems = 0x0600;
constexpr int kStatusOverLimit = 14;

using ConfigItem = FramedConfigItems::Item;

std::uint32_t wordIn(const std::string& bytes, std::size_t offset);

// Reads the items of one id; false when the read fails or its reply does not split. The reply
// may be the user table, so the buffers it passed through are wiped.
bool readItems(CNetIPCDevice& device, std::uint32_t id, std::vector<ConfigItem>& items) {
  std::vector<std::uint8_t> reply;
  if (device.ReadConfigItems(&id, sizeof id, reply) != 0) {
    zyr::wipe(reply);
    return false;
  }
  zyr::SecretText bytes(std::string(reply.begin(), reply.end()));
  zyr::wipe(reply);
  return FramedConfigItems::split(bytes.get(), items);
}

// The document text with each mark replaced by its secret, in a buffer filled in one go.
zyr::SecretText withSecrets(const std::string& document,
                            std::initializer_list<std::pair<std::string_view, std::string_view>> fills) {
  std::size_t size = document.size();
  for (const auto& [mark, secret] : fills) size += secret.size();
  zyr::SecretText out;
  out.get().reserve(size);
  std::size_t at = 0;
  for (;;) {
    std::size_t next = std::string::npos;
    const std::pair<std::string_view, std::string_view>* fill = nullptr;
    for (const auto& candidate : fills) {
      const std::size_t found = document.find(candidate.first, at);
      if (found < next) {
        next = found;
        fill = &candidate;
      }
    }
    if (!fill) break;
    out.get().append(document, at, next - at);
    out.get().append(fill->second);
    at = next + fill->first.size();
  }
  out.get().append(document, at, std::string::npos);
  return out;
}

// A text for a CDATA section: its own "]]>" would end the section early.
zyr::SecretText cdataText(const std::string& text) {
  zyr::SecretText out;
  out.get().reserve(text.size() * 5 + 1);
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t end = text.find("]]>", at);
    if (end == std::string::npos) {
      out.get().append(text, at, std::string::npos);
      break;
    }
    out.get().append(text, at, end - at).append("]]]]><![CDATA[>");
    at = end + 3;
  }
  return out;
}

// Marks that stand in the request documents for the passwords until the text is final. Written
// into CDATA they stay as they are, while the same text in any other value (one that came from
// the device) is escaped, so no other place of the document can take a password.
constexpr std::string_view kOldPasswordMark = "<old-password/>";
constexpr std::string_view kNewPasswordMark = "<new-password/>";

// The status of a recorder's failure reply.
int recorderRefusal(std::uint32_t code) {
  return code == kRecorderRefusal255  ? kStatusRecorder101
         : code == kRecorderRefusal21 ? kStatusRecorder102
                                      : kStatusTransferFailed;
}

std::uint32_t wordOf(const std::vector<std::uint8_t>& bytes, std::size_t offset) {
  return netLoad32(bytes.data() + offset);
}

std::uint32_t wordIn(const std::string& bytes, std::size_t offset) {
  return netLoad32(reinterpret_cast<const std::uint8_t*>(bytes.data()) + offset);
}

}  // namespace

int CDeviceManager::GetHttpInfoEx(MOVANTA::DEVICE_LOGIN_INFO info, const std::string& api, std::string& reply) {
  reply.clear();
  int status = 0;
  DeviceSlot device;
  LinkSlot link;
  Greeting greeting{};
  if (!CreateDevice(device, link, info, status, greeting)) {
    ZYR_LOG(2, "get info failed, mac: %s, api: %s", info.mac.c_str(), api.c_str());
    return status;
  }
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
  // A configuration read tells only whether it read: a login failure is a failed read too.
  notify(MOVANTA::kCfgConfigRead, info.mac.c_str(), info.ip2.c_str(), true,
         status == kStatusRead ? kStatusRead : kStatusReadFailed);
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

void CDeviceManager::WriteConfig(MOVANTA::DEVICE_LOGIN_INFO info, int itemKind) {
  int status = 0;
  DeviceSlot device;
  LinkSlot link;
  Greeting greeting{};
  if (CreateDevice(device, link, info, status, greeting)) {
    status = device->WriteConfigItems(info.body.data(), static_cast<int>(info.body.size())) == 0 ? kStatusSettingDone
                                                                                                 : kStatusSettingFailed;
    CloseDevice(device, link);
    if (status == kStatusSettingDone && itemKind == kStreamItemKind) {
      // A running framed preview shows the stream as it was started: start it again.
      std::lock_guard<std::mutex> lock(mutex_);
      if (previewDevice_ && previewDevice_->HasDevice()) {
        previewDevice_->StopLiveStream(kPreviewStream);
        previewDevice_->StartLiveStream(kPreviewStream);
      }
    }
  }
  info.body.clear();
  notify(MOVANTA::kCfgFramedSetting, info.mac.c_str(), info.ip2.c_str(), true, status);
}

void CDeviceManager::WriteLimitedConfig(MOVANTA::DEVICE_LOGIN_INFO info) {
  int status = 0;
  DeviceSlot device;
  LinkSlot link;
  Greeting greeting{};
  if (CreateDevice(device, link, info, status, greeting)) {
    std::vector<ConfigItem> known, frameLimits, bitLimits, written;
    status = kStatusSettingFailed;
    if (readItems(*device, kItemList, known) && readItems(*device, kFrameRateLimits, frameLimits) &&
        readItems(*device, kBitRateLimits, bitLimits) && FramedConfigItems::split(info.body, written) &&
        !written.empty()) {
      const FramedConfigItems::LimitCheck check = FramedConfigItems::checkLimits(written, frameLimits, bitLimits);
      if (check == FramedConfigItems::LimitCheck::kUnreadable) {
        ZYR_LOG(2, "limited configuration item of another length, mac: %s", info.mac.c_str());
      } else if (check == FramedConfigItems::LimitCheck::kOverLimit) {
        status = kStatusOverLimit;
      } else if (device->WriteConfigItems(info.body.data(), static_cast<int>(info.body.size())) == 0) {
        status = kStatusSettingDone;
      }
    }
    CloseDevice(device, link);
  }
  info.body.clear();
  notify(MOVANTA::kCfgFramedSetting, info.mac.c_str(), info.ip2.c_str(), true, status);
}

void CDeviceManager::WritePasswordItem(MOVANTA::DEVICE_LOGIN_INFO info, const zyr::SecretText& newPassword) {
  int status = kStatusSettingFailed;
  DeviceSlot device;
  LinkSlot link;
  Greeting greeting{};
  if (newPassword.empty() || newPassword.size() >= FramedConfigItems::kUserField) {
    ZYR_LOG(2, "new password does not fit the user table, mac: %s", info.mac.c_str());
  } else if (!CreateDevice(device, link, info, status, greeting)) {
    // status holds the login's
  } else {
    std::vector<ConfigItem> users;
    if (readItems(*device, kUserItems, users) && users.size() == 1) {
      zyr::SecretText table(users[0].bytes);
      if (FramedConfigItems::replaceAdminPassword(table.get(), newPassword.get())) {
        zyr::SecretText packet;
        packet.get().reserve(8 + table.size());
        packet.get().append(FramedConfigItems::head(kUserItems, static_cast<std::uint32_t>(table.size())));
        packet.get().append(table.get());
        if (device->WriteConfigItems(packet.data(), static_cast<int>(packet.size())) == 0) status = kStatusSettingDone;
      }
    }
    for (ConfigItem& item : users) zyr::wipe(item.bytes);
    CloseDevice(device, link);
  }
  notify(MOVANTA::kCfgFramedSetting, info.mac.c_str(), info.ip2.c_str(), true, status);
}

std::string CDeviceManager::ReadImageConfig(MOVANTA::DEVICE_LOGIN_INFO info) {
  info.body.clear();
  std::string reply;
  int status = kStatusReadFailed;
  for (int attempt = 0; attempt < kReadAttempts && status != kStatusRead; ++attempt)
    status = GetHttpInfoEx(info, "GetImageConfig", reply);
  if (status == kStatusReadFailed) {
    // Older firmware knows no API tunnel: its image settings are configuration items.
    DeviceSlot device;
    LinkSlot link;
    Greeting greeting{};
    int login = 0;
    if (CreateDevice(device, link, info, login, greeting)) {
      std::vector<std::uint8_t> items;
      const std::uint32_t request = kImageItems;
      if (device->ReadConfigItems(&request, sizeof request, items) == 0 && !items.empty()) {
        reply.assign(items.begin(), items.end());
        status = kStatusRead;
      }
      CloseDevice(device, link);
    } else {
      status = login;
    }
  }
  // A configuration read tells only whether it read: a login failure is a failed read too.
  notify(MOVANTA::kCfgConfigRead, info.mac.c_str(), info.ip2.c_str(), true,
         status == kStatusRead ? kStatusRead : kStatusReadFailed);
  return status == kStatusRead ? reply : std::string();
}

void CDeviceManager::ModifyPassword(MOVANTA::DEVICE_LOGIN_INFO info, const std::string& softwareVersion,
                                    const zyr::SecretText& newPassword) {
  int status = kStatusSettingFailed;
  if (compareVersionText(softwareVersion, "5.1") < 0) {
    ZYR_LOG(2, "password change needs firmware 5.1, mac: %s", info.mac.c_str());
  } else {
    info.body.clear();
    std::string users;
    status = GetHttpInfoEx(info, "GetUsers", users);
    if (status == kStatusRead) {
      // The administrator's entry of the user list, after the reply's status line and headers.
      const std::size_t head = users.find("\r\n\r\n");
      CMarkupSTL list(head == std::string::npos ? std::string() : users.substr(head + 4));
      std::string bindSwitch;
      std::string clientMac;
      list.ResetPos();
      if (list.FindElem("config") && list.IntoElem() && list.FindElem("user") && list.IntoElem()) {
        while (list.FindElem("item")) {
          list.ResetChildPos();
          if (!list.FindChildElem("userType") || list.GetChildData() != "administrator") continue;
          list.ResetChildPos();
          if (list.FindChildElem("macBindSwitch")) bindSwitch = list.GetChildData();
          list.ResetChildPos();
          if (list.FindChildElem("clientMacAddr")) clientMac = list.GetChildData();
          break;
        }
      }
      const CBase64Codec codec;
      CMarkupSTL request(DeviceApi::xmlHeader);
      request.AddElem("config");
      request.SetAttrib("version", "1.0");
      request.SetAttrib("xmlns", DeviceApi::xmlNamespace());
      request.IntoElem();
      if (!bindSwitch.empty()) request.AddElem("macBindSwitch", bindSwitch);
      if (!clientMac.empty()) request.AddElem("clientMacAddr", clientMac);
      request.AddElem("userPassword");
      request.IntoElem();
      request.AddElem("oldPassword", std::string(kOldPasswordMark), CMarkupSTL::MNF_WITHCDATA);
      request.AddElem("password", std::string(kNewPasswordMark), CMarkupSTL::MNF_WITHCDATA);
      const zyr::SecretText oldText(codec.encode(info.password.get()));
      const zyr::SecretText newText(codec.encode(newPassword.get()));
      const zyr::SecretText body =
          withSecrets(request.GetDoc(), {{kOldPasswordMark, oldText.get()}, {kNewPasswordMark, newText.get()}});
      info.body.reserve(body.size());
      info.body.assign(body.get());
      status = settingWithRetry(info, "ModifyPassword");
    } else if (status == kStatusReadFailed) {
      status = kStatusSettingFailed;
    }
    zyr::wipe(users);
  }
  notify(MOVANTA::kCfgFramedSetting, info.mac.c_str(), info.ip2.c_str(), true, status);
}

void CDeviceManager::ModifyIntegrateUser(MOVANTA::DEVICE_LOGIN_INFO info) {
  CMarkupSTL request(DeviceApi::xmlHeader);
  request.AddElem("config");
  request.SetAttrib("version", "1.0");
  request.SetAttrib("xmlns", DeviceApi::xmlNamespace());
  request.IntoElem();
  request.AddElem("types");
  request.IntoElem();
  request.AddElem("userType");
  request.IntoElem();
  for (const char* value : {"administrator", "advance", "normal"}) request.AddElem("enum", value);
  request.OutOfElem();
  request.OutOfElem();
  request.AddElem("user");
  request.SetAttrib("type", "list");
  request.SetAttrib("maxCount", "16");
  request.SetAttrib("itemType", "userType");
  request.IntoElem();
  request.AddElem("item");
  request.IntoElem();
  request.AddElem("userName", "admin");
  request.SetAttrib("type", "string");
  request.SetAttrib("maxLen", "15");
  request.AddElem("password", std::string(kNewPasswordMark), CMarkupSTL::MNF_WITHCDATA);
  request.SetAttrib("type", "string");
  request.SetAttrib("maxLen", "63");
  const zyr::SecretText password = cdataText(info.password.get());
  const zyr::SecretText body = withSecrets(request.GetDoc(), {{kNewPasswordMark, password.get()}});
  info.body.reserve(body.size());
  info.body.assign(body.get());
  const int status = settingWithRetry(info, "ModifyIntegrateUser");
  notify(MOVANTA::kCfgFramedSetting, info.mac.c_str(), info.ip2.c_str(), true, status);
}

void CDeviceManager::UpgradeRecorder(MOVANTA::DEVICE_LOGIN_INFO info) {
  int status = 0;
  DeviceSlot device;
  LinkSlot link;
  Greeting greeting{};
  if (!CreateDVRDevice(device, link, info, status, greeting)) {
    notify(MOVANTA::kCfgBatchStep, info.mac.c_str(), info.ip2.c_str(), true, status);
    return;
  }
  const std::string& package = info.body;
  status = kStatusTransferFailed;
  std::vector<std::uint8_t> reply;
  if (!package.empty() && device->DvrStartUpgrade(reply) == 0 && reply.size() >= 4 &&
      wordOf(reply, 0) == kRecorderUpgradeStarted) {
    const std::size_t block = std::max<std::size_t>(1, (package.size() + kUpgradeBlocks - 1) / kUpgradeBlocks);
    std::size_t offset = 0;
    std::vector<char> packet;
    for (std::uint32_t number = 1; offset < package.size(); ++number) {
      const std::size_t size = std::min(block, package.size() - offset);
      // The command header, then the package size, the block number, the block length and the bytes.
      const std::uint32_t words[] = {kRecorderUpgradeData,
                                     0,
                                     0,
                                     static_cast<std::uint32_t>(12 + size),
                                     static_cast<std::uint32_t>(package.size()),
                                     number,
                                     static_cast<std::uint32_t>(size)};
      packet.assign(sizeof words + size, '\0');
      std::memcpy(packet.data(), words, sizeof words);
      std::memcpy(packet.data() + sizeof words, package.data() + offset, size);
      if (device->DvrSendUpgradeData(packet.data(), static_cast<int>(packet.size()), reply) != 0 || reply.size() < 20)
        break;
      offset += size;
      if (wordOf(reply, 0) == kRecorderUpgradeFailed) {
        status = recorderRefusal(wordOf(reply, 16));
        break;
      }
    }
    // The recorder installs after the last block: its progress is asked until it is done, refuses,
    // or stands still for the stall limit.
    const auto stallLimit = upgradeStallLimit();
    auto lastRise = std::chrono::steady_clock::now();
    int highest = -1;
    while (offset == package.size() && status == kStatusTransferFailed) {
      if (device->DvrQueryUpgrade(reply) != 0 || reply.size() < 17) break;
      if (wordOf(reply, 0) == kRecorderUpgradeFailed) {
        if (reply.size() >= 20) status = recorderRefusal(wordOf(reply, 16));
        break;
      }
      if (wordOf(reply, 0) != kRecorderUpgradeProgress) break;
      const int percent = reply[16];
      if (percent >= 100) {
        status = kStatusUpgraded;
        break;
      }
      if (percent > highest) {
        highest = percent;
        lastRise = std::chrono::steady_clock::now();
      } else if (std::chrono::steady_clock::now() - lastRise > stallLimit) {
        break;
      }
      std::this_thread::sleep_for(kUpgradePollPause);
    }
  }
  CloseDevice(device, link);
  info.body.clear();
  notify(MOVANTA::kCfgBatchStep, info.mac.c_str(), info.ip2.c_str(), true, status);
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
      accepted = package.size() >= kShortTrailer && wordIn(package, package.size() - kShortTrailer) == kTrailerMark &&
                 wordIn(package, package.size() - kShortTrailer + 4) == kShortTrailerKind &&
                 wordIn(package, package.size() - 4) == hello.productType;
      payload = package.size() - kShortTrailer;
    } else {
      accepted = package.size() >= kLongTrailer && wordIn(package, package.size() - kLongTrailer) == kTrailerMark &&
                 wordIn(package, package.size() - kLongTrailer + 8) == hello.productType;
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
    int highest = -1;
    bool done = false;
    std::vector<char> message;
    const auto stallLimit = upgradeStallLimit();
    auto lastRise = std::chrono::steady_clock::now();
    for (;;) {
      int estimate = 0;
      const int progress = device->GetUpgradeProgress(&percent, static_cast<std::uint32_t>(payload), &estimate);
      if (progress == 0 && percent >= kUpgradeDonePercent) {
        done = true;
        break;
      }
      if (progress != 0 && progress != kProgressNothingNew) break;
      // Only a new highest figure counts: a device that steps back and forth makes no progress.
      if (progress == 0 && percent > highest) {
        highest = percent;
        lastRise = std::chrono::steady_clock::now();
      }
      if (index > kUpgradeBlocks && highest < kUpgradeFinishingPercent &&
          std::chrono::steady_clock::now() - lastRise > stallLimit)
        break;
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
