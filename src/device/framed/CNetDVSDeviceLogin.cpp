// CNetDVSDevice, by role: the login in each of its forms.

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <random>

#include "core/crypto/Digest.h"
#include "core/crypto/EncryptRegistry.h"
#include "core/crypto/Wiped.h"
#include "core/system/NetworkAdapter.h"
#include "core/text/StringUtil.h"
#include "device/framed/CNetDVSDevice.h"
#include "device/framed/CNetDVSDeviceShared.h"
#include "device/link/SWL_TCPLink.h"
#include "log/LogObject.h"

namespace {

// A field of a login request: the text copied, at most the field's size (without its zero when
// it fills the field).
void copyField(std::uint8_t* field, std::size_t size, std::string_view text) {
  std::memcpy(field, text.data(), std::min(size, text.size()));
}

// Enciphers a user-name and a password field with the greeting's cipher in place: the user name
// over its length and its zero (at most the field), the password over the whole field.
bool encipherFields(const DEVICE_HELLO& hello, std::uint8_t* user, std::size_t userText, std::uint8_t* password,
                    std::size_t size) {
  const std::vector<std::uint8_t> key(hello.loginKey.begin(), hello.loginKey.end());
  const int type = static_cast<int>(hello.encryptType);
  std::vector<std::uint8_t> bytes(user, user + std::min(userText + 1, size));
  if (!zyr::encryptByType(bytes, key, type)) return false;
  std::memset(user, 0, size);
  std::memcpy(user, bytes.data(), std::min(bytes.size(), size));
  zyr::wipeBytes(bytes.data(), bytes.size());
  bytes.assign(password, password + size);
  const bool ok = zyr::encryptByType(bytes, key, type);
  std::memset(password, 0, size);
  if (ok) std::memcpy(password, bytes.data(), std::min(bytes.size(), size));
  zyr::wipeBytes(bytes.data(), bytes.size());
  return ok;
}

// Clears a login request of either layout and lays the credentials and the local MAC into it.
template <typename Layout>
void placeCredentials(std::array<std::uint8_t, Layout::kSize>& out, std::string_view user, std::string_view password,
                      const CNetDVSDevice::MacBytes& localMac) {
  out.fill(0);
  copyField(out.data() + Layout::kUserOffset, Layout::kFieldSize, user);
  copyField(out.data() + Layout::kPasswordOffset, Layout::kFieldSize, password);
  std::memcpy(out.data() + Layout::kMacOffset, localMac.data(), localMac.size());
}

// Enciphers the credentials of a login request of either layout with the greeting's cipher. A
// cipher the registry does not know would leave them as they are: the request is wiped then, so
// it is never sent so.
template <typename Layout>
int encipherCredentials(const DEVICE_HELLO& hello, std::size_t userLength,
                        std::array<std::uint8_t, Layout::kSize>& out) {
  constexpr std::size_t kField = Layout::kFieldSize;
  if (!zyr::isEncryptRegistered(static_cast<int>(hello.encryptType)) ||
      !encipherFields(hello, out.data() + Layout::kUserOffset, std::min(userLength, kField),
                      out.data() + Layout::kPasswordOffset, kField)) {
    zyr::wipeBytes(out.data(), out.size());
    out.fill(0);
    return kNetUnsupportedCipher;
  }
  return kNetOk;
}

}  // namespace

// ---- login ----

int CNetDVSDevice::MapLoginError(std::uint32_t code) {
  switch (code) {
    case 2:
      return 1;
    case 3:
    case 4:
      return 6;
    case 13:
      return 5;
    case 0:
      // A refusal is never a login, whatever code it carries: one without a reason is a refusal.
      return kNetLoginRefused;
    default:
      return static_cast<int>(code);
  }
}

std::uint32_t CNetDVSDevice::MakeConnectionId() {
  static std::mutex mutex;
  static std::mt19937 generator(static_cast<std::mt19937::result_type>(std::time(nullptr)));
  std::lock_guard<std::mutex> lock(mutex);
  return static_cast<std::uint32_t>(generator() % kMaxConnectionId) + 1;
}

bool CNetDVSDevice::GetLocalMac(SWL_socket_t socket, MacBytes& mac) {
  char local[16] = {};
  std::uint16_t port = 0;
  if (SWL_GetSockName(socket, local, &port) != 0) return false;
  bool found = false;
  zyr::forEachAdapter([&](const zyr::AdapterInfo& adapter) {
    for (const zyr::AdapterAddress& address : adapter.ipv4) {
      if (address.address != local) continue;
      std::copy(adapter.mac.begin(), adapter.mac.end(), mac.begin());
      found = true;
      return false;
    }
    return true;
  });
  return found;
}

int CNetDVSDevice::BuildLoginRequest(const DEVICE_HELLO& hello, std::string_view user, std::string_view password,
                                     const MacBytes& localMac, bool upgradeMode, std::uint32_t connectionId,
                                     std::array<std::uint8_t, LOGIN_REQUEST::kSize>& out) {
  placeCredentials<LOGIN_REQUEST>(out, user, password, localMac);
  std::uint8_t* const userField = out.data() + LOGIN_REQUEST::kUserOffset;
  std::uint8_t* const passwordField = out.data() + LOGIN_REQUEST::kPasswordOffset;
  constexpr std::size_t kField = LOGIN_REQUEST::kFieldSize;
  if (upgradeMode) out[LOGIN_REQUEST::kFlagsOffset] |= LOGIN_REQUEST::kFlagUpgrade;

  if (hello.encryptType != 0) return encipherCredentials<LOGIN_REQUEST>(hello, user.size(), out);
  if (hello.loginMode == kLoginPlain) return kNetOk;

  // The digest: SHA-1 of the password's upper-case MD5 digits followed by the device number.
  // Every intermediate stays in buffers of this frame, wiped before it returns.
  const std::string_view plain = password.substr(0, password.find('\0'));
  std::array<std::uint8_t, zyr::kMd5Size> md5{};
  char text[2 * zyr::kMd5Size + 16] = {};
  bool digested = zyr::md5Digest(plain.data(), plain.size(), md5);
  zyr::writeHex(md5.data(), md5.size(), text, true);
  char number[16];
  std::snprintf(number, sizeof number, "%08d", static_cast<int>(hello.deviceNumber));
  std::memcpy(text + 2 * zyr::kMd5Size, number, 8);
  std::array<std::uint8_t, zyr::kSha1Size> digest{};
  digested = digested && zyr::sha1Digest(text, 2 * zyr::kMd5Size + 8, digest);
  zyr::wipeBytes(md5.data(), md5.size());
  zyr::wipeBytes(text, sizeof text);
  std::memset(passwordField, 0, kField);
  if (digested) std::memcpy(passwordField, digest.data(), digest.size());
  zyr::wipeBytes(digest.data(), digest.size());
  netStore32(out.data() + LOGIN_REQUEST::kConnectionIdOffset, connectionId);
  if (hello.loginMode == kLoginDigestScrambled) {
    std::snprintf(number, sizeof number, "%u", hello.deviceNumber);
    const std::size_t length = std::strlen(number);
    for (std::size_t i = 0; i < kField; ++i)
      if (userField[i] != 0) userField[i] ^= static_cast<std::uint8_t>(number[i % length]);
  }
  return digested ? kNetOk : kNetNoMemory;
}

int CNetDVSDevice::BuildDvrLoginRequest(const DEVICE_HELLO& hello, std::string_view user, std::string_view password,
                                        const MacBytes& localMac,
                                        std::array<std::uint8_t, DVR_LOGIN_REQUEST::kSize>& out) {
  placeCredentials<DVR_LOGIN_REQUEST>(out, user, password, localMac);
  if (hello.encryptType == 0) return kNetOk;
  return encipherCredentials<DVR_LOGIN_REQUEST>(hello, user.size(), out);
}

int CNetDVSDevice::Login(const std::string& user, const std::string& password, NET_LOGIN_INFO* info, bool upgradeMode) {
  RequestScope request(*this);
  std::array<std::uint8_t, LOGIN_REQUEST::kSize> data{};
  const int built = BuildLoginRequest(hello_, user, password, localMac_, upgradeMode, MakeConnectionId(), data);
  if (built != kNetOk) {
    ZYR_LOG(3, "unsupported login cipher 0x%08X, mac: %s", hello_.encryptType, mac_.c_str());
    return built;
  }
  installCallback();
  Catcher catcher;
  catcher.accepts = [](std::uint32_t id) { return id == CMD_REPLY_LOGIN_SUCCESS || id == CMD_REPLY_LOGIN_FAIL; };
  int loginMs;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    loginMs = timeouts_.loginMs;
  }
  // Only a login reply ends the login: other messages on the way are dispatched as usual.
  const int result = exchange(CMD_REQUEST_LOGIN, data.size(), data.data(), catcher, loginMs);
  zyr::wipeBytes(data.data(), data.size());
  if (result != kNetOk) {
    ZYR_LOG(3, "login failed %d, no login reply, mac: %s", result, mac_.c_str());
    return kNetLinkFailure;
  }
  const CMD_HEADER header = CMD_HEADER::decode(catcher.message.data());
  const std::uint8_t* reply = catcher.message.data() + CMD_HEADER::kSize;
  if (header.command == CMD_REPLY_LOGIN_FAIL) {
    if (header.dataLength < 4) return kNetLinkFailure;
    return MapLoginError(netLoad32(reply));
  }
  if (header.dataLength < NET_LOGIN_INFO::kReplyMinSize) {
    ZYR_LOG(3, "login reply too short: %u bytes, mac: %s", header.dataLength, mac_.c_str());
    return kNetLinkFailure;
  }
  const NET_LOGIN_INFO filled = NET_LOGIN_INFO::fromReply(reply);
  if (info) *info = filled;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    loginInfo_ = filled;
    audioWord_ = netLoad32(reply + 36);
    loginByte34_ = reply[34];
    loginByte35_ = reply[35];
    loginByte24_ = reply[24];
  }
  if (StartReceive() != kNetOk) return kNetLinkFailure;
  std::lock_guard<std::mutex> lock(mutex_);
  if (!linkLost_) linkState_ = kNetOk;
  return linkLost_ ? kNetLinkFailure : kNetOk;
}

int CNetDVSDevice::DvrLogin(const std::string& user, const std::string& password) {
  RequestScope request(*this);
  std::array<std::uint8_t, DVR_LOGIN_REQUEST::kSize> data{};
  const int built = BuildDvrLoginRequest(hello_, user, password, localMac_, data);
  if (built != kNetOk) {
    ZYR_LOG(3, "unsupported login cipher 0x%08X, mac: %s", hello_.encryptType, mac_.c_str());
    return built;
  }
  installCallback();
  Catcher catcher;
  catcher.accepts = [](std::uint32_t id) {
    return id == CMD_REPLY_DVR_LOGIN_SUCCESS || id == CMD_REPLY_DVR_LOGIN_FAIL;
  };
  int loginMs;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    loginMs = timeouts_.loginMs;
  }
  const int result = exchange(CMD_REQUEST_LOGIN, data.size(), data.data(), catcher, loginMs);
  zyr::wipeBytes(data.data(), data.size());
  if (result != kNetOk) return kNetLinkFailure;
  const CMD_HEADER header = CMD_HEADER::decode(catcher.message.data());
  if (header.command == CMD_REPLY_DVR_LOGIN_FAIL) {
    if (header.dataLength < 4) return kNetLinkFailure;
    return MapLoginError(netLoad32(catcher.message.data() + CMD_HEADER::kSize));
  }
  std::lock_guard<std::mutex> lock(mutex_);
  if (!linkLost_) linkState_ = kNetOk;
  return linkLost_ ? kNetLinkFailure : kNetOk;
}
