#include "device/framed/CNetDVSDevice.h"

#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <new>
#include <random>

#include "core/crypto/Digest.h"
#include "core/crypto/EncryptRegistry.h"
#include "core/crypto/Wiped.h"
#include "core/system/NetworkAdapter.h"
#include "core/text/StringUtil.h"
#include "device/framed/CommandCipher.h"
#include "device/link/SWL_ConnectProc.h"
#include "device/link/SWL_TCPLink.h"
#include "log/LogObject.h"

namespace {

using Clock = std::chrono::steady_clock;

std::mutex g_timeoutsMutex;
NetDeviceTimeouts g_timeouts;

// Byte position in a channel's picture entry of each value type.
constexpr std::size_t kPicturePosition[CNetDevice::kPictureValues] = {0, 1, 3, 2, 4};

// The key text of the command-data cipher: the device number as 16 zero-filled decimal digits.
// Made when needed and wiped afterwards; the key is never stored.
void makeLinkKeyText(std::uint32_t deviceNumber, zyr::SecretText& out) {
  char text[32];
  std::snprintf(text, sizeof text, "%016d", static_cast<int>(deviceNumber));
  out.get() = text;
  zyr::wipeBytes(text, sizeof text);
}

// How one reader of an upgrade sees the device's percent: -1 still waiting, 0 failed, 1 to 100
// one more than the blocks the device took. memory is the value last reported to that reader
// (-1 none), so each value is reported once; reported tells when *out got a new one.
int readUpgradePercent(int percent, int& memory, int* out, bool& reported) {
  reported = false;
  if (percent == -1 || percent == 0) {
    memory = -1;
    return percent == -1 ? kNetInProgress : kNetUpgradeFailed;
  }
  if (percent < 1 || percent > 100) return kNetOk;
  if (percent == memory + 1) return kNetInProgress;
  if (out) *out = percent - 1;
  memory = percent - 1;
  reported = true;
  return kNetOk;
}

int remainingMs(Clock::time_point deadline) {
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left <= 0 ? 0 : static_cast<int>(std::min<long long>(left, 1 << 30));
}

// The replies that end a data request: its data, or its refusal.
constexpr std::initializer_list<std::uint32_t> kDataReplies = {CMD_REPLY_DATA_401, CMD_REPLY_DATA_405,
                                                               CMD_REPLY_DATA_REFUSED};

bool isMediaOrEvent(std::uint32_t id) { return id == CMD_REPLY_STREAM_DATA || id == CMD_REPLY_DATA_C03; }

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

// 0 when the login speaks the greeting's version, else 13 or 14 (logged).
int checkVersion(std::uint32_t version, bool acceptNewer, const std::string& mac) {
  if (version == DEVICE_HELLO::kProtocolVersion || (version > DEVICE_HELLO::kProtocolVersion && acceptNewer))
    return kNetOk;
  ZYR_LOG(3, "unsupported device %d, mac: %s", static_cast<int>(version), mac.c_str());
  return version < DEVICE_HELLO::kProtocolVersion ? kNetVersionTooOld : kNetVersionTooNew;
}

}  // namespace

class CNetDVSDevice::RequestScope {
 public:
  explicit RequestScope(CNetDVSDevice& device, bool exclusive = true) : device_(device), exclusive_(exclusive) {
    if (exclusive_) device_.requestMutex_.lock();
    std::lock_guard<std::mutex> lock(device_.lossMutex_);
    ++device_.requestDepth_;
  }
  ~RequestScope() {
    bool report = false;
    {
      std::lock_guard<std::mutex> lock(device_.lossMutex_);
      report = --device_.requestDepth_ == 0 && device_.lostPending_;
      if (report) device_.lostPending_ = false;
    }
    CNetDVSDevice& device = device_;
    if (exclusive_) device.requestMutex_.unlock();
    // Nothing of the device is touched after this.
    if (report) device.reportLinkLost();
  }
  RequestScope(const RequestScope&) = delete;
  RequestScope& operator=(const RequestScope&) = delete;

 private:
  CNetDVSDevice& device_;
  const bool exclusive_;
};

// ---- creation ----

CNetDVSDevice::CNetDVSDevice(std::string mac, SWL_ConnectProc* connector, SWL_TCPLink* link, const DEVICE_HELLO& hello,
                             NetDeviceCallback callback, void* user)
    : mac_(std::move(mac)),
      connector_(connector),
      link_(link),
      callback_(callback),
      user_(user),
      hello_(hello),
      timeouts_(DefaultTimeouts()) {
  pictureTable_.fill(128);
  GetLocalMac(link_->Socket(), localMac_);
}

CNetDVSDevice::~CNetDVSDevice() {
  // The link goes first: it joins its threads, so no callback reaches a half-destroyed device.
  SWL_TCPLink::Destroy(link_);
  if (connector_) SWL_ConnectProc::Destroy(connector_);
}

NetDeviceTimeouts CNetDVSDevice::DefaultTimeouts() {
  std::lock_guard<std::mutex> lock(g_timeoutsMutex);
  return g_timeouts;
}

void CNetDVSDevice::SetDefaultTimeouts(const NetDeviceTimeouts& timeouts) {
  std::lock_guard<std::mutex> lock(g_timeoutsMutex);
  g_timeouts = timeouts;
}

void CNetDVSDevice::SetTimeouts(const NetDeviceTimeouts& timeouts) {
  std::lock_guard<std::mutex> lock(mutex_);
  timeouts_ = timeouts;
}

NET_LOGIN_INFO CNetDVSDevice::LoginInfo() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return loginInfo_;
}

std::shared_ptr<CNetDVSDevice> CNetDVSDevice::CreateServerObject(const std::string& mac, const std::string& address,
                                                                 std::uint16_t port, NetDeviceCallback callback,
                                                                 void* user, int* error, int timeoutMs,
                                                                 const std::atomic<bool>* cancel) {
  int ignored = 0;
  int& code = error ? *error : ignored;
  code = kNetNoMemory;
  struct ConnectorFree {
    void operator()(SWL_ConnectProc* c) const { SWL_ConnectProc::Destroy(c); }
  };
  struct LinkFree {
    void operator()(SWL_TCPLink* l) const { SWL_TCPLink::Destroy(l); }
  };
  std::unique_ptr<SWL_ConnectProc, ConnectorFree> connector(SWL_ConnectProc::Create(address.c_str(), port));
  if (!connector) return {};
  const auto cancelled = [cancel] { return cancel && cancel->load(); };
  const auto deadline = Clock::now() + std::chrono::milliseconds(std::max(timeoutMs, 0));
  SWL_socket_t socket = SWL_INVALID_SOCKET;
  if (!cancel) {
    socket = connector->Connect(timeoutMs);
  } else {
    // In short slices, so a cancellation is seen soon; a timed-out slice leaves the connect
    // pending and the next one carries it on.
    do {
      socket = connector->Connect(std::min(CNetDVSDevice::kCancelCheckMs, std::max(remainingMs(deadline), 1)));
    } while (socket < 0 && !cancelled() && Clock::now() < deadline && connector->PendingSocket() >= 0);
  }
  if (socket < 0) {
    ZYR_LOG(3, "connect failed %d, mac: %s", errno, mac.c_str());
    code = kNetFailed;
    return {};
  }
  std::unique_ptr<SWL_TCPLink, LinkFree> link(SWL_TCPLink::Create(socket, SWL_InetAddr(address.c_str()), port));
  if (!link) {
    SWL_socket_t s = socket;
    SWL_CloseSocket(&s);
    return {};
  }
  std::array<std::uint8_t, DEVICE_HELLO::kSize> bytes{};
  // With a cancel flag the connect and the greeting share one deadline.
  const int greetingMs = cancel ? std::max(remainingMs(deadline), 1) : timeoutMs;
  const int received = link->RecvExact(bytes.data(), static_cast<int>(bytes.size()), greetingMs, cancel);
  if (received == SWL_TCPLink::kRecvCancelled) {
    ZYR_LOG(2, "connect cancelled, mac: %s", mac.c_str());
    code = kNetFailed;
    return {};
  }
  if (received != SWL_TCPLink::kRecvOk) {
    ZYR_LOG(3, "recv failed %d, mac: %s", received, mac.c_str());
    code = kNetFailed;
    return {};
  }
  const DEVICE_HELLO hello = DEVICE_HELLO::decode(bytes.data());
  code = checkVersion(hello.protocolVersion, false, mac);
  if (code != kNetOk) return {};
  code = kNetNoMemory;
  std::shared_ptr<CNetDVSDevice> device;
  try {
    device.reset(new CNetDVSDevice(mac, connector.get(), link.get(), hello, callback, user));
  } catch (const std::bad_alloc&) {
    return {};
  }
  connector.release();
  link.release();
  code = kNetOk;
  ZYR_LOG(1,
          "connect succeed, mac: %s, deviceType: 0x%08X, productType: 0x%08X, protrocolVersion: 0x%08X, "
          "encryptType: 0x%08X",
          mac.c_str(), hello.deviceType, hello.productType, hello.protocolVersion, hello.encryptType);
  return device;
}

std::unique_ptr<CNetDVSDevice> CNetDVSDevice::fromLink(SWL_TCPLink* link, Hello bytes, NetDeviceCallback callback,
                                                       void* user, int* error, bool acceptNewer) {
  int ignored = 0;
  int& code = error ? *error : ignored;
  DEVICE_HELLO hello = DEVICE_HELLO::decode(bytes.data());
  code = checkVersion(hello.protocolVersion, acceptNewer, std::string());
  if (code != kNetOk) return {};
  // Newer devices may announce ciphers this login does not know; they take the plain form.
  if (hello.protocolVersion > DEVICE_HELLO::kProtocolVersion) hello.encryptType = 0;
  if (!link) {
    code = kNetNoMemory;
    return {};
  }
  try {
    std::unique_ptr<CNetDVSDevice> device(new CNetDVSDevice(std::string(), nullptr, link, hello, callback, user));
    code = kNetOk;
    return device;
  } catch (const std::bad_alloc&) {
    code = kNetNoMemory;
    return {};
  }
}

std::unique_ptr<CNetDVSDevice> CNetDVSDevice::CreateServerObjectFromLink(SWL_TCPLink* link, Hello hello,
                                                                         NetDeviceCallback callback, void* user,
                                                                         int* error, bool acceptNewerVersions) {
  return fromLink(link, hello, callback, user, error, acceptNewerVersions);
}

std::unique_ptr<CNetDVSDevice> CNetDVSDevice::fromSocket(SWL_socket_t socket, Hello hello, NetDeviceCallback callback,
                                                         void* user, int* error, bool acceptNewer) {
  int ignored = 0;
  int& code = error ? *error : ignored;
  // The version is checked before a link takes the socket, so a refused socket stays the caller's.
  code = checkVersion(netLoad32(hello.data() + 12), acceptNewer, std::string());
  if (code != kNetOk) return {};
  SWL_TCPLink* link = SWL_TCPLink::Create(socket, 0, 0);
  if (!link) {
    code = kNetNoMemory;
    return {};
  }
  auto device = fromLink(link, hello, callback, user, error, acceptNewer);
  // Out of memory: the link has taken the socket and closes it.
  if (!device) SWL_TCPLink::Destroy(link);
  return device;
}

std::unique_ptr<CNetDVSDevice> CNetDVSDevice::CreateServerObjectFromSocket(SWL_socket_t socket, Hello hello,
                                                                           NetDeviceCallback callback, void* user,
                                                                           int* error) {
  return fromSocket(socket, hello, callback, user, error, false);
}

std::unique_ptr<CNetDVSDevice> CNetDVSDevice::CreateServerObjectFromSocketEx(SWL_socket_t socket, Hello hello,
                                                                             NetDeviceCallback callback, void* user,
                                                                             int* error) {
  return fromSocket(socket, hello, callback, user, error, true);
}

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
  out.fill(0);
  std::uint8_t* const userField = out.data() + LOGIN_REQUEST::kUserOffset;
  std::uint8_t* const passwordField = out.data() + LOGIN_REQUEST::kPasswordOffset;
  constexpr std::size_t kField = LOGIN_REQUEST::kFieldSize;
  copyField(userField, kField, user);
  copyField(passwordField, kField, password);
  std::memcpy(out.data() + LOGIN_REQUEST::kMacOffset, localMac.data(), localMac.size());
  if (upgradeMode) out[LOGIN_REQUEST::kFlagsOffset] |= LOGIN_REQUEST::kFlagUpgrade;

  if (hello.encryptType != 0) {
    // A cipher the registry does not know would leave the credentials as they are: never send
    // them so.
    if (!zyr::isEncryptRegistered(static_cast<int>(hello.encryptType)) ||
        !encipherFields(hello, userField, std::min(user.size(), kField), passwordField, kField)) {
      zyr::wipeBytes(out.data(), out.size());
      out.fill(0);
      return kNetUnsupportedCipher;
    }
    return kNetOk;
  }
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
  out.fill(0);
  std::uint8_t* const userField = out.data() + DVR_LOGIN_REQUEST::kUserOffset;
  std::uint8_t* const passwordField = out.data() + DVR_LOGIN_REQUEST::kPasswordOffset;
  constexpr std::size_t kField = DVR_LOGIN_REQUEST::kFieldSize;
  copyField(userField, kField, user);
  copyField(passwordField, kField, password);
  std::memcpy(out.data() + DVR_LOGIN_REQUEST::kMacOffset, localMac.data(), localMac.size());
  if (hello.encryptType == 0) return kNetOk;
  if (!zyr::isEncryptRegistered(static_cast<int>(hello.encryptType)) ||
      !encipherFields(hello, userField, std::min(user.size(), kField), passwordField, kField)) {
    zyr::wipeBytes(out.data(), out.size());
    out.fill(0);
    return kNetUnsupportedCipher;
  }
  return kNetOk;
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

// ---- link ----

int CNetDVSDevice::sendPacket(const void* data, std::size_t length) {
  if (length > static_cast<std::size_t>(INT32_MAX)) return kNetLinkFailure;
  return link_->SendMessage(data, static_cast<int>(length)) == 0 ? kNetOk : kNetLinkFailure;
}

int CNetDVSDevice::SendCommand(std::uint32_t command, std::size_t dataLength, const void* data) {
  if (dataLength > 0 && !data) return kNetLinkFailure;
  if (dataLength > static_cast<std::size_t>(INT32_MAX) - CMD_HEADER::kSize) return kNetNoMemory;
  std::vector<std::uint8_t> message;
  try {
    message.assign(CMD_HEADER::kSize + dataLength, 0);
  } catch (const std::bad_alloc&) {
    return kNetNoMemory;
  }
  CMD_HEADER header;
  header.command = command;
  header.dataLength = static_cast<std::uint32_t>(dataLength);
  header.encode(message.data());
  if (dataLength > 0) std::memcpy(message.data() + CMD_HEADER::kSize, data, dataLength);
  const int result = sendPacket(message.data(), message.size());
  // Requests may carry credentials or keys; nothing of them stays in freed memory.
  zyr::wipeBytes(message.data(), message.size());
  return result;
}

void CNetDVSDevice::installCallback() {
  std::lock_guard<std::recursive_mutex> request(requestMutex_);
  if (callbackInstalled_) return;
  callbackInstalled_ = link_->SetRecvCallback(&CNetDVSDevice::onLinkEvent, this, SWL_TCPLink::kHeartbeatMode) == 0;
}

int CNetDVSDevice::StartReceive() {
  std::lock_guard<std::recursive_mutex> request(requestMutex_);
  if (receiving_) return kNetOk;
  installCallback();
  const int started = link_->StartRecvThread();
  if (started != 0 && started != 1) return kNetFailed;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    receiving_ = true;
  }
  changed_.notify_all();
  return kNetOk;
}

int CNetDVSDevice::GetLinkState() {
  std::lock_guard<std::mutex> lock(mutex_);
  return linkState_;
}

bool CNetDVSDevice::IsLinkLost() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return linkLost_;
}

void CNetDVSDevice::Abort() {
  // Both directions end: the receive thread or a pumping request sees the end of the stream and
  // reports the link lost, which wakes every wait.
  if (link_) SWL_Shutdown(link_->Socket(), SHUT_RDWR);
}

void CNetDVSDevice::onLinkEvent(void* user, char* data, int length) {
  auto* device = static_cast<CNetDVSDevice*>(user);
  if (!data || length < 0) {
    device->onLinkLost();
    return;
  }
  device->handleMessage(reinterpret_cast<const std::uint8_t*>(data), static_cast<std::size_t>(length));
}

void CNetDVSDevice::notify(int kind, int length, const void* data) {
  if (callback_) callback_(user_, this, kind, length, data);
}

void CNetDVSDevice::markLinkLost() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    commandState_ = kLost;
    linkState_ = kNetLinkFailure;
    linkLost_ = true;
    statusEvent_ = true;
  }
  changed_.notify_all();
}

void CNetDVSDevice::onLinkLost() {
  markLinkLost();
  {
    std::lock_guard<std::mutex> lock(lossMutex_);
    if (requestDepth_ > 0) {
      lostPending_ = true;
      return;
    }
  }
  reportLinkLost();
}

void CNetDVSDevice::reportLinkLost() {
  if (lostReported_.exchange(true)) return;
  ZYR_LOG(2, "link lost, mac: %s", mac_.c_str());
  // Last: the owner may release the device from here.
  notify(kNetEventLinkLost, -1, nullptr);
}

void CNetDVSDevice::SetCancelFlag(const std::atomic<bool>* cancel) {
  cancel_ = cancel;
  // A flag set already counts at once, and wakes waits that sleep on the receive thread.
  if (cancel && cancel->load()) Abort();
  changed_.notify_all();
}

void CNetDVSDevice::handleMessage(const std::uint8_t* message, std::size_t length) {
  if (length < CMD_HEADER::kSize) {
    ZYR_LOG(2, "message of %zu bytes has no command header, mac: %s", length, mac_.c_str());
    return;
  }
  const CMD_HEADER header = CMD_HEADER::decode(message);
  const std::size_t size = length - CMD_HEADER::kSize;
  if (header.dataLength != size) {
    ZYR_LOG(2, "message 0x%08X announces %u data bytes and carries %zu; dropped, mac: %s", header.command,
            header.dataLength, size, mac_.c_str());
    return;
  }
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (catcher_ && !catcher_->caught && catcher_->accepts(header.command)) {
      catcher_->message.assign(message, message + length);
      catcher_->caught = true;
      changed_.notify_all();
      return;
    }
  }
  const std::uint8_t* data = message + CMD_HEADER::kSize;
  if (header.command == CMD_REPLY_STREAM_DATA) {
    onMediaFrame(data, size);
  } else if (header.command == CMD_REPLY_DATA_C03) {
    notify(kNetEventDataC03, static_cast<int>(size), data);
  } else {
    ProcRecvCmd(header, data, size);
  }
}

// ---- waiting ----

void CNetDVSDevice::arm(Catcher* catcher) {
  std::lock_guard<std::mutex> lock(mutex_);
  catcher_ = catcher;
}

void CNetDVSDevice::disarm() {
  std::lock_guard<std::mutex> lock(mutex_);
  catcher_ = nullptr;
}

bool CNetDVSDevice::pumpOnce(int waitMs) {
  char* data = nullptr;
  int length = 0;
  const int result = link_->RecvMessage(&data, &length, true, std::max(waitMs, 1));
  if (result == SWL_TCPLink::kRecvOk) {
    std::unique_ptr<char[]> owned(data);
    handleMessage(reinterpret_cast<const std::uint8_t*>(data), static_cast<std::size_t>(length));
    return true;
  }
  if (result == SWL_TCPLink::kRecvNothing) return true;
  onLinkLost();
  return false;
}

CNetDVSDevice::WaitEnd CNetDVSDevice::waitUntil(int limitMs, const std::function<bool()>& done) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(std::max(limitMs, 0));
  const std::atomic<bool>* cancel = cancel_.load();
  const auto cancelled = [cancel] { return cancel && cancel->load(); };
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    if (done()) return WaitEnd::Done;
    if (linkLost_) return WaitEnd::LinkLost;
    if (cancelled()) {
      lock.unlock();
      Abort();
      lock.lock();
      return WaitEnd::LinkLost;
    }
    if (Clock::now() >= deadline) return WaitEnd::TimedOut;
    // A cancellable wait looks at its flag in slices.
    const auto until = cancel ? std::min(deadline, Clock::now() + std::chrono::milliseconds(kCancelCheckMs)) : deadline;
    if (receiving_) {
      changed_.wait_until(lock, until, [&] { return done() || linkLost_; });
      continue;
    }
    // No receive thread: this caller reads the link until its reply has come.
    const int left = remainingMs(until);
    lock.unlock();
    pumpOnce(left);
    lock.lock();
  }
}

int CNetDVSDevice::exchange(std::uint32_t command, std::size_t length, const void* data, Catcher& catcher,
                            int limitMs) {
  arm(&catcher);
  const int sent = SendCommand(command, length, data);
  if (sent != kNetOk) {
    disarm();
    return sent;
  }
  const WaitEnd end = waitUntil(limitMs, [&catcher] { return catcher.caught; });
  disarm();
  return end == WaitEnd::Done ? kNetOk : end == WaitEnd::LinkLost ? kNetLinkFailure : kNetTimeout;
}

int CNetDVSDevice::pollRequest(std::uint32_t command, std::size_t length, const void* data, int limitMs, int* sendCode,
                               std::initializer_list<std::uint32_t> replies) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (linkLost_) return kLost;
    statusEvent_ = false;
    commandState_ = kWaiting;
    awaited_.assign(replies.begin(), replies.end());
  }
  const int sent = SendCommand(command, length, data);
  if (sent != kNetOk) {
    if (sendCode) *sendCode = sent;
    std::lock_guard<std::mutex> lock(mutex_);
    statusEvent_ = true;
    awaited_.clear();
    return -1;
  }
  const WaitEnd end = waitUntil(limitMs, [this] { return commandState_ != kWaiting; });
  std::lock_guard<std::mutex> lock(mutex_);
  statusEvent_ = true;
  awaited_.clear();
  if (end == WaitEnd::LinkLost) return kLost;
  if (end == WaitEnd::TimedOut) {
    ZYR_LOG(2, "no reply to 0x%X, mac: %s", command, mac_.c_str());
    return kWaiting;
  }
  return commandState_;
}

int CNetDVSDevice::pollAndTake(std::uint32_t command, std::size_t length, const void* data,
                               std::initializer_list<std::uint32_t> replies, const std::function<void()>& take) {
  RequestScope request(*this);
  int sendCode = kNetLinkFailure;
  const int state = pollRequest(command, length, data, limits().pollMs, &sendCode, replies);
  if (state < 0) return sendCode;
  std::lock_guard<std::mutex> lock(mutex_);
  if (state == kReplied) {
    take();
    return kNetOk;
  }
  return state == kWaiting ? kNetTimeout : kNetLinkFailure;
}

int CNetDVSDevice::pollYesNo(std::uint32_t command, std::initializer_list<std::uint32_t> replies, int refusedCode) {
  RequestScope request(*this);
  int sendCode = kNetLinkFailure;
  const int state = pollRequest(command, 0, nullptr, limits().pollMs, &sendCode, replies);
  if (state < 0) return sendCode;
  return state == kReplied   ? kNetOk
         : state == kRefused ? refusedCode
         : state == kWaiting ? kNetTimeout
                             : kNetLinkFailure;
}

bool CNetDVSDevice::awaitHeldReply(std::uint32_t command, bool* held, int NetDeviceTimeouts::*limit,
                                   std::unique_lock<std::mutex>& lock) {
  std::uint64_t refusals;
  int limitMs;
  {
    std::lock_guard<std::mutex> state(mutex_);
    *held = false;
    refusals = refusals_;
    limitMs = timeouts_.*limit;
  }
  if (SendCommand(command, 0, nullptr) != kNetOk) return false;
  const WaitEnd end = waitUntil(limitMs, [&] { return *held || refusals_ != refusals; });
  lock = std::unique_lock<std::mutex>(mutex_);
  return end == WaitEnd::Done && *held;
}

// ---- the reply dispatcher ----

void CNetDVSDevice::ProcRecvCmd(const CMD_HEADER& header, const std::uint8_t* data, std::size_t size) {
  const std::uint32_t id = header.command;
  const auto word = [data](std::size_t index) { return netLoad32(data + 4 * index); };
  // Every field is read only after the reply was found long enough to hold it.
  const auto holds = [&](std::size_t bytes) {
    if (size >= bytes) return true;
    ZYR_LOG(2, "reply 0x%08X too short: %zu bytes, mac: %s", id, size, mac_.c_str());
    return false;
  };
  // Only a reply the waiting request asked for moves its state: a late or stray reply of
  // another request leaves it waiting.
  const auto settle = [this, id](int state) {
    if (awaited_.empty() || std::find(awaited_.begin(), awaited_.end(), id) != awaited_.end()) commandState_ = state;
  };
  const auto update = [this](const std::function<void()>& change) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      change();
    }
    changed_.notify_all();
  };

  switch (id) {
    case CMD_REPLY_DATA_103:
      notify(kNetEventData103, static_cast<int>(size), data);
      return;
    case CMD_REPLY_DEVICE_RECORD:
      if (!holds(kDeviceRecordSize)) return;
      update([&] {
        std::memcpy(record_.data(), data, kDeviceRecordSize);
        recordHeld_ = true;
      });
      return;
    case CMD_REPLY_VALUE_20A:
      if (!holds(4)) return;
      update([&] {
        value20A_ = word(0);
        value20AHeld_ = true;
      });
      return;
    case CMD_REPLY_20F:
    case CMD_REPLY_214:
      if (!holds(4)) return;
      update([&] {
        replyMap_[id] = static_cast<std::int32_t>(word(0));
        settle(kReplied);
      });
      return;
    case CMD_REPLY_ACTIVE_DEVICE:
      if (!holds(4)) return;
      ZYR_LOG(1, "CMD_REPLY_ACTIVE_DEVICE %d, mac: %s", static_cast<int>(word(0)), mac_.c_str());
      update([&] {
        replyMap_[id] = static_cast<std::int32_t>(word(0));
        statusEvent_ = true;
      });
      return;
    case CMD_REPLY_PICTURE:
      if (!holds(16)) return;
      update([&] {
        std::uint8_t* channel = pictureTable_.data();
        for (std::size_t type = 0; type < 4; ++type)
          channel[kPicturePosition[type]] = static_cast<std::uint8_t>(word(type));
      });
      return;
    case CMD_REPLY_VALUE_302:
      if (!holds(4)) return;
      update([&] {
        value302_ = static_cast<std::int32_t>(word(0));
        settle(kReplied);
      });
      return;
    case CMD_REPLY_DATA_401:
    case CMD_REPLY_DATA_405:
      update([&] {
        replyData_.assign(data, data + size);
        settle(kReplied);
      });
      return;
    case CMD_REPLY_DATA_REFUSED:
      if (!holds(12)) return;
      update([&] {
        failureCode_ = word(2);
        settle(kRefused);
        ++refusals_;
      });
      return;
    case CMD_REPLY_EVENT_DATA_406:
    case CMD_REPLY_EVENT_DATA_A01:
    case CMD_REPLY_EVENT_DATA_A02:
      update([&] {
        eventData_.assign(data, data + size);
        eventDataHeld_ = true;
      });
      return;
    case CMD_REPLY_API:
      update([&] {
        apiReply_.assign(data, data + size);
        apiStatus_ = header.status;
        apiHeld_ = true;
      });
      return;
    case CMD_REPLY_UPGRADE_RESET:
    case CMD_REPLY_UPGRADE_RESET_505:
      update([&] { percent_ = 0; });
      return;
    case CMD_REPLY_UPGRADE_PERCENT_506:
      if (!holds(4)) return;
      update([&] { percent_ = static_cast<int>(word(0)); });
      return;
    case CMD_REPLY_UPGRADE_CHECK_OK:
    case CMD_REPLY_TALK_OK:
      update([&] { settle(kReplied); });
      return;
    case CMD_REPLY_UPGRADE_CHECK_REFUSED:
    case CMD_REPLY_TALK_REFUSED:
      update([&] {
        settle(kRefused);
        ++refusals_;
      });
      return;
    case CMD_REPLY_UPGRADE_FAILED_801:
    case CMD_REPLY_UPGRADE_FAILED:
      if (!holds(4)) return;
      ZYR_LOG(2, "upgrade failed %d, mac: %s", static_cast<int>(word(0)), mac_.c_str());
      update([&] { upgradeError_ = word(0); });
      return;
    case CMD_REPLY_UPGRADE_PERCENT_802:
    case CMD_REPLY_UPGRADE_PERCENT:
      if (!holds(4)) return;
      ZYR_LOG(2, "upgrade percent %d, mac: %s", static_cast<int>(word(0)), mac_.c_str());
      update([&] { percent_ = static_cast<int>(word(0)); });
      return;
    case CMD_REPLY_UPDATE_MODE:
      if (!holds(4)) return;
      ZYR_LOG(1, "CMD_REPLY_UPDATE_MODE %d, mac: %s", static_cast<int>(word(0)), mac_.c_str());
      update([&] {
        replyMap_[id] = static_cast<std::int32_t>(word(0));
        settle(kReplied);
        statusEvent_ = true;
      });
      return;
    case CMD_REPLY_ALARM_B01:
    case CMD_REPLY_ALARM_B02: {
      if (!holds(8)) return;
      std::uint8_t alarm[12];
      netStore32(alarm, id == CMD_REPLY_ALARM_B01 ? 128 : 64);
      netStore32(alarm + 4, word(0));
      netStore32(alarm + 8, word(1));
      notify(kNetEventAlarm, sizeof alarm, alarm);
      return;
    }
    default:
      return;
  }
}

// ---- media ----

bool CNetDVSDevice::DecodeMediaFrame(const std::uint8_t* data, std::size_t size, bool encryption,
                                     std::uint32_t deviceNumber, std::uint32_t audioWord,
                                     std::vector<std::uint8_t>& frame, FRAME_INFO& info) {
  info = FRAME_INFO{};
  frame.clear();
  if (!data || size < FRAME_HEADER::kSize) return false;
  const FRAME_HEADER header = FRAME_HEADER::decode(data);
  if (header.kind != FRAME_HEADER::kVideo && header.kind != FRAME_HEADER::kAudio) return true;
  // The frame's own length must lie inside its message; bytes after it are not the frame's.
  if (header.dataLength > size - FRAME_HEADER::kSize) return false;
  frame.assign(data + FRAME_HEADER::kSize, data + FRAME_HEADER::kSize + header.dataLength);
  const bool video = header.kind == FRAME_HEADER::kVideo;
  if (encryption && (!video || header.byte3 != 0)) {
    // The device enciphers whole blocks of the head; a frame shorter than the head has only
    // its whole blocks enciphered.
    const std::size_t head =
        std::min(kEncryptedFrameHead, frame.size() / zyr::kCommandCipherBlock * zyr::kCommandCipherBlock);
    if (head > 0) {
      zyr::SecretText key;
      makeLinkKeyText(deviceNumber, key);
      if (!zyr::decryptCommandDataInPlace(frame.data(), head, key.get())) return false;
    }
  }
  info.mediaKind = header.kind;
  info.keyFrame = video ? header.byte3 : 1;
  info.timeSeconds = static_cast<std::uint32_t>(header.timeMicroseconds / 1000000);
  info.dataLength = header.dataLength;
  info.timeMicroseconds = header.timeMicroseconds;
  info.word24 = header.word24;
  info.word28 = header.word28;
  info.frameByte2 = header.byte2;
  info.decodeType = header.byte1;
  info.width = video ? header.word8 : audioWord;
  info.height = video ? header.word12 : 0;
  info.data = frame.data();
  return true;
}

void CNetDVSDevice::onMediaFrame(const std::uint8_t* data, std::size_t size) {
  std::uint32_t audioWord;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    audioWord = audioWord_;
  }
  std::vector<std::uint8_t> frame;
  FRAME_INFO info;
  if (!DecodeMediaFrame(data, size, EncryptionMode(), hello_.deviceNumber, audioWord, frame, info)) {
    ZYR_LOG(2, "malformed media frame of %zu bytes dropped, mac: %s", size, mac_.c_str());
    return;
  }
  notify(kNetEventFrame, -1, &info);
}

// ---- streams ----

int CNetDVSDevice::StartLiveStream(int streamType, int streamIndex) {
  std::lock_guard<std::mutex> lock(streamMutex_);
  const auto key = std::make_pair(streamType, streamIndex);
  const auto it = streams_.find(key);
  if (it != streams_.end()) {
    ++it->second;
    SendLiveStreamIndex(static_cast<std::uint32_t>(streamIndex));
    return kNetOk;
  }
  ZYR_LOG(1, "open live stream, type: %d, index: %d", streamType, streamIndex);
  const std::uint8_t data[4] = {static_cast<std::uint8_t>(streamType), static_cast<std::uint8_t>(streamIndex), 0, 0};
  const int result = SendCommand(CMD_REQUEST_STREAM_START, sizeof data, data);
  if (result != kNetOk) {
    ZYR_LOG(2, "open live stream failed %d, type: %d, index: %d", result, streamType, streamIndex);
    return result;
  }
  ZYR_LOG(1, "open live stream succeed, type: %d, index: %d", streamType, streamIndex);
  streams_[key] = 1;
  return kNetOk;
}

int CNetDVSDevice::StopLiveStream(int streamType, int streamIndex) {
  std::lock_guard<std::mutex> lock(streamMutex_);
  const auto it = streams_.find(std::make_pair(streamType, streamIndex));
  if (it == streams_.end()) return kNetFailed;
  if (--it->second > 0) return kNetOk;
  streams_.erase(it);
  ZYR_LOG(1, "close live stream, type: %d, index: %d", streamType, streamIndex);
  const std::uint8_t data[4] = {static_cast<std::uint8_t>(streamType), static_cast<std::uint8_t>(streamIndex), 0, 0};
  return SendCommand(CMD_REQUEST_STREAM_STOP, sizeof data, data);
}

int CNetDVSDevice::SendLiveStreamIndex(std::uint32_t value) {
  std::uint8_t data[4];
  netStore32(data, value);
  return SendCommand(CMD_REQUEST_STREAM_INDEX, sizeof data, data);
}

int CNetDVSDevice::SendStreamSwitch(bool on) {
  const std::uint8_t zero[4] = {};
  return SendCommand(on ? CMD_REQUEST_STREAM_SWITCH_ON : CMD_REQUEST_STREAM_SWITCH_OFF, sizeof zero, zero);
}

// ---- data requests ----

int CNetDVSDevice::GetDeviceData(void* buffer, int* length) {
  RequestScope request(*this);
  int sendCode = kNetLinkFailure;
  const int state = pollRequest(CMD_REQUEST_DEVICE_DATA, 0, nullptr, limits().pollMs, &sendCode, kDataReplies);
  if (state < 0) return sendCode;
  std::lock_guard<std::mutex> lock(mutex_);
  switch (state) {
    case kReplied: {
      const int capacity = length ? *length : 0;
      if (length) *length = static_cast<int>(replyData_.size());
      // The caller's buffer takes at most its capacity: a larger reply is not copied.
      if (!buffer || capacity < 0 || static_cast<std::size_t>(capacity) < replyData_.size()) return kNetLinkFailure;
      if (!replyData_.empty()) std::memcpy(buffer, replyData_.data(), replyData_.size());
      return kNetOk;
    }
    case kRefused:
      return failureCode_ == 6 ? 3 : failureCode_ == 5 ? 2 : kNetLinkFailure;
    case kWaiting:
      return kNetTimeout;
    default:
      return kNetLinkFailure;
  }
}

int CNetDVSDevice::WriteConfigItems(const void* data, int length) {
  if (length < 0) return kNetLinkFailure;
  return SendCommand(CMD_REQUEST_WRITE_CONFIG, static_cast<std::size_t>(length), data);
}

int CNetDVSDevice::ReadConfigItems(const void* data, int length, std::vector<std::uint8_t>& reply) {
  reply.clear();
  if (length < 0) return kNetLinkFailure;
  return pollAndTake(CMD_REQUEST_READ_CONFIG, static_cast<std::size_t>(length), data, kDataReplies,
                     [&] { reply = replyData_; });
}

int CNetDVSDevice::GetChannelData(std::vector<std::uint8_t>& reply) {
  reply.clear();
  return pollAndTake(CMD_REQUEST_CHANNEL_DATA, 0, nullptr, kDataReplies, [&] { reply = replyData_; });
}

int CNetDVSDevice::CloseDataRequest() {
  const int result = SendCommand(CMD_REQUEST_CLOSE_DATA, 0, nullptr);
  std::lock_guard<std::mutex> lock(mutex_);
  replyData_.clear();
  replyData_.shrink_to_fit();
  commandState_ = kIdle;
  return result;
}

int CNetDVSDevice::TriggerData401(std::uint32_t value) { return RequestData401(value, nullptr, nullptr); }

int CNetDVSDevice::RequestData401(std::uint32_t, void* buffer, int* length) {
  RequestScope request(*this);
  std::unique_lock<std::mutex> lock;
  if (!awaitHeldReply(CMD_REQUEST_DATA_401, &eventDataHeld_, &NetDeviceTimeouts::replyMs, lock)) return kNetLinkFailure;
  const int capacity = length ? *length : 0;
  if (buffer) {
    if (capacity >= 0 && static_cast<std::size_t>(capacity) >= eventData_.size() && !eventData_.empty())
      std::memcpy(buffer, eventData_.data(), eventData_.size());
  }
  if (length) *length = static_cast<int>(eventData_.size());
  if (buffer) {
    eventData_.clear();
    eventDataHeld_ = false;
  }
  return kNetOk;
}

int CNetDVSDevice::QueryValue30D(int* value) {
  return pollAndTake(CMD_REQUEST_VALUE_30D, 0, nullptr, {CMD_REPLY_VALUE_302, CMD_REPLY_DATA_REFUSED}, [&] {
    if (value) *value = value302_;
  });
}

int CNetDVSDevice::GetDeviceRecord(DeviceRecord& record) {
  RequestScope request(*this);
  std::unique_lock<std::mutex> lock;
  if (!awaitHeldReply(CMD_REQUEST_DEVICE_RECORD, &recordHeld_, &NetDeviceTimeouts::recordMs, lock))
    return kNetLinkFailure;
  record = record_;
  recordHeld_ = false;
  return kNetOk;
}

int CNetDVSDevice::GetRecord40E(std::vector<std::uint8_t>& record) {
  record.clear();
  RequestScope request(*this);
  Catcher catcher;
  catcher.accepts = [](std::uint32_t id) { return !isMediaOrEvent(id); };
  if (exchange(CMD_REQUEST_RECORD_40E, 0, nullptr, catcher, limits().replyMs) != kNetOk) return kNetLinkFailure;
  if (catcher.message.size() < CMD_HEADER::kSize + kRecord40ESize) return kNetLinkFailure;
  const auto* data = catcher.message.data() + CMD_HEADER::kSize;
  record.assign(data, data + kRecord40ESize);
  return kNetOk;
}

int CNetDVSDevice::blockingWord(std::uint32_t command, const void* data, int length, std::uint32_t* word) {
  if (length < 0) return kNetLinkFailure;
  RequestScope request(*this);
  Catcher catcher;
  catcher.accepts = [](std::uint32_t id) { return !isMediaOrEvent(id); };
  if (exchange(command, static_cast<std::size_t>(length), data, catcher, limits().replyMs) != kNetOk)
    return kNetLinkFailure;
  if (catcher.message.size() < CMD_HEADER::kSize + 4) return kNetLinkFailure;
  if (word) *word = netLoad32(catcher.message.data() + CMD_HEADER::kSize);
  return kNetOk;
}

int CNetDVSDevice::RequestD01(const void* data, int length, std::uint32_t* word) {
  return blockingWord(CMD_REQUEST_D01, data, length, word);
}

int CNetDVSDevice::RequestD03(const void* data, int length, std::uint32_t* word) {
  return blockingWord(CMD_REQUEST_D03, data, length, word);
}

int CNetDVSDevice::RequestD04(std::uint32_t* value) {
  RequestScope request(*this);
  std::unique_lock<std::mutex> lock;
  if (!awaitHeldReply(CMD_REQUEST_D04, &value20AHeld_, &NetDeviceTimeouts::recordMs, lock)) return kNetLinkFailure;
  if (value) *value = value20A_;
  return kNetOk;
}

int CNetDVSDevice::SendCommand205() { return SendCommand(CMD_REQUEST_205, 0, nullptr); }

int CNetDVSDevice::SendCommand602() {
  std::uint8_t data[12];
  netStore32(data, 4);
  netStore32(data + 4, 0);
  netStore32(data + 8, 1);
  return SendCommand(CMD_REQUEST_602, sizeof data, data);
}

int CNetDVSDevice::SendCommand30F(std::uint32_t value) {
  std::uint8_t data[4];
  netStore32(data, value);
  return SendCommand(CMD_REQUEST_30F, sizeof data, data);
}

// ---- picture values and talk ----

int CNetDVSDevice::GetPictureTable(PictureTable& table) {
  std::lock_guard<std::mutex> lock(mutex_);
  table = pictureTable_;
  return kNetOk;
}

namespace {

// The channel's values of types 0, 1, 2 and 3 as four words.
void pictureWords(const CNetDevice::PictureTable& table, std::size_t channel, std::uint8_t (&out)[16]) {
  const std::uint8_t* entry = table.data() + channel * CNetDevice::kPictureValues;
  for (std::size_t type = 0; type < 4; ++type) netStore32(out + 4 * type, entry[kPicturePosition[type]]);
}

}  // namespace

bool CNetDVSDevice::SendPictureChannel(int channel, const PictureTable& table) {
  if (channel < 0 || static_cast<std::size_t>(channel) >= kPictureChannels) return false;
  std::uint8_t data[16];
  pictureWords(table, static_cast<std::size_t>(channel), data);
  return SendCommand(CMD_REQUEST_PICTURE_SET, sizeof data, data) == kNetOk;
}

int CNetDVSDevice::SetPictureValue(int channel, int valueType, const void* value, int length) {
  if (channel < 0 || static_cast<std::size_t>(channel) >= kPictureChannels || !value || length < 0)
    return kNetLinkFailure;
  const auto* bytes = static_cast<const std::uint8_t*>(value);
  const auto size = static_cast<std::size_t>(length);
  if (valueType >= 0 && valueType <= 4) {
    if (size < 1) return kNetLinkFailure;
    std::uint8_t data[16];
    {
      std::lock_guard<std::mutex> lock(mutex_);
      pictureTable_[static_cast<std::size_t>(channel) * kPictureValues + kPicturePosition[valueType]] = bytes[0];
      pictureWords(pictureTable_, static_cast<std::size_t>(channel), data);
    }
    return SendCommand(CMD_REQUEST_PICTURE_SET, sizeof data, data);
  }
  if (valueType == 5) {
    if (size < 2) return kNetLinkFailure;
    const std::uint8_t data[4] = {static_cast<std::uint8_t>(channel), bytes[0], bytes[1], 0};
    return SendCommand(CMD_REQUEST_PICTURE_PAIR, sizeof data, data);
  }
  if (valueType == 6) {
    if (size < 12) return kNetLinkFailure;
    return SendCommand(CMD_REQUEST_PICTURE_WORDS, 12, bytes);
  }
  return kNetLinkFailure;
}

int CNetDVSDevice::SendPictureQuery() { return SendCommand(CMD_REQUEST_PICTURE_QUERY, 0, nullptr); }

int CNetDVSDevice::StartTalk() {
  return pollYesNo(CMD_REQUEST_TALK_START, {CMD_REPLY_TALK_OK, CMD_REPLY_TALK_REFUSED}, kNetTalkRefused);
}

int CNetDVSDevice::SendTalkData(const void* data, int length) {
  if (length < 0 || (length > 0 && !data)) return kNetLinkFailure;
  std::vector<std::uint8_t> payload(FRAME_HEADER::kSize + static_cast<std::size_t>(length));
  FRAME_HEADER header;
  header.kind = FRAME_HEADER::kAudio;
  header.byte1 = 32;
  header.byte2 = 0;
  header.byte3 = 1;
  header.dataLength = static_cast<std::uint32_t>(length);
  header.encode(payload.data());
  if (length > 0) std::memcpy(payload.data() + FRAME_HEADER::kSize, data, static_cast<std::size_t>(length));
  return SendCommand(CMD_REQUEST_TALK_DATA, payload.size(), payload.data());
}

int CNetDVSDevice::StopTalk() {
  const int result = SendCommand(CMD_REQUEST_TALK_STOP, 0, nullptr);
  std::lock_guard<std::mutex> lock(mutex_);
  commandState_ = kIdle;
  return result;
}

// ---- API tunnel ----

int CNetDVSDevice::ParseApiStatus(std::string_view reply) {
  constexpr std::string_view kPrefix = "HTTP/1.1 ";
  if (reply.substr(0, kPrefix.size()) != kPrefix) return -1;
  std::size_t pos = kPrefix.size();
  int status = 0;
  std::size_t digits = 0;
  while (pos < reply.size() && reply[pos] >= '0' && reply[pos] <= '9' && digits < 4) {
    status = status * 10 + (reply[pos] - '0');
    ++pos;
    ++digits;
  }
  if (digits == 0 || digits > 3) return -1;
  if (pos < reply.size() && reply[pos] != ' ' && reply[pos] != '\r' && reply[pos] != '\n') return -1;
  return status;
}

int CNetDVSDevice::apiExchange(const std::vector<std::uint8_t>& request, std::string* reply) {
  if (reply) reply->clear();
  RequestScope lockRequest(*this);
  int limit;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    apiHeld_ = false;
    apiReply_.clear();
    limit = timeouts_.replyMs;
  }
  const bool encrypted = EncryptionMode();
  zyr::SecretText key;
  if (encrypted) makeLinkKeyText(hello_.deviceNumber, key);
  int sent;
  if (encrypted) {
    std::vector<std::uint8_t> cipher = zyr::encryptCommandData(request.data(), request.size(), key.get());
    if (cipher.empty() && !request.empty()) return kNetLinkFailure;
    sent = SendCommand(CMD_REQUEST_API, cipher.size(), cipher.data());
  } else {
    sent = SendCommand(CMD_REQUEST_API, request.size(), request.data());
  }
  if (sent != kNetOk) return kNetLinkFailure;
  const WaitEnd end = waitUntil(limit, [this] { return apiHeld_; });
  std::vector<std::uint8_t> held;
  std::uint32_t status;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    held.swap(apiReply_);
    status = apiStatus_;
    apiHeld_ = false;
  }
  if (end != WaitEnd::Done) {
    ZYR_LOG(2, "no API reply, mac: %s", mac_.c_str());
    return kNetLinkFailure;
  }
  // A reply with a status in its command header is a refusal, whatever its text says.
  if (status != 0) return kNetLinkFailure;
  std::string text;
  if (encrypted) {
    if (held.size() % zyr::kCommandCipherBlock != 0) return kNetLinkFailure;
    std::vector<std::uint8_t> plain = zyr::decryptCommandData(held.data(), held.size(), key.get());
    if (plain.size() != held.size()) return kNetLinkFailure;
    // The padding of the last block is zeros after the text.
    while (!plain.empty() && plain.back() == 0) plain.pop_back();
    text.assign(plain.begin(), plain.end());
  } else {
    text.assign(held.begin(), held.end());
  }
  const int httpStatus = ParseApiStatus(text);
  if (reply) reply->swap(text);
  return httpStatus == 200 ? kNetOk : kNetLinkFailure;
}

int CNetDVSDevice::RequestApi(const void* request, int length) {
  if (!request || length < static_cast<int>(API_REQUEST::kNameSize)) return kNetLinkFailure;
  const auto* bytes = static_cast<const std::uint8_t*>(request);
  return apiExchange(std::vector<std::uint8_t>(bytes, bytes + length), nullptr);
}

int CNetDVSDevice::RequestApiEx(const char* name, int nameLength, std::string& reply, const void* body,
                                int bodyLength) {
  reply.clear();
  if (!name || nameLength <= 0 || bodyLength < 0 || (bodyLength > 0 && !body)) return kNetLinkFailure;
  const auto nameSize = static_cast<std::size_t>(nameLength);
  // The name field keeps a terminating zero for the device's parser.
  if (nameSize >= API_REQUEST::kNameSize) {
    ZYR_LOG(2, "API name of %zu bytes is too long, mac: %s", nameSize, mac_.c_str());
    return kNetLinkFailure;
  }
  // Without a body the name bytes form it too.
  const std::size_t tail = bodyLength > 0 ? static_cast<std::size_t>(bodyLength) : nameSize;
  std::vector<std::uint8_t> request(API_REQUEST::kNameSize + tail, 0);
  std::memcpy(request.data(), name, nameSize);
  std::memcpy(request.data() + API_REQUEST::kNameSize, bodyLength > 0 ? body : name, tail);
  return apiExchange(request, &reply);
}

// ---- activation and QR ----

int CNetDVSDevice::ActivateDevice(const void* data, int length) {
  if (!data || length < 0 || static_cast<std::size_t>(length) > ACTIVE_DEVICE_PARAM::kMaxData) return kNetFailed;
  RequestScope request(*this);
  std::uint8_t param[ACTIVE_DEVICE_PARAM::kSize] = {};
  netStore32(param, static_cast<std::uint32_t>(length));
  std::memcpy(param + 4, data, static_cast<std::size_t>(length));
  int limit;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    replyMap_[CMD_REPLY_ACTIVE_DEVICE] = -1;
    statusEvent_ = false;
    limit = timeouts_.activateMs;
  }
  const int sent = SendCommand(CMD_REQUEST_ACTIVE_DEVICE, sizeof param, param);
  zyr::wipeBytes(param, sizeof param);
  if (sent != kNetOk) return sent;
  // Without a receive thread (a device made from a socket for its activation) this reads the
  // link itself.
  const WaitEnd end = waitUntil(limit, [this] { return statusEvent_; });
  std::lock_guard<std::mutex> lock(mutex_);
  if (end == WaitEnd::TimedOut) {
    ZYR_LOG(2, "CMD_REPLY_ACTIVE_DEVICE timeout");
    return kNetTimeout;
  }
  if (linkLost_) return kNetLinkFailure;
  return replyMap_[CMD_REPLY_ACTIVE_DEVICE] == 0 ? kNetOk : kNetFailed;
}

int CNetDVSDevice::SetQrCode(const char* text, int length, std::uint32_t* result) {
  if (!text || length < 0 || static_cast<std::size_t>(length) > kMaxQrText) return kNetFailed;
  RequestScope request(*this);
  {
    std::lock_guard<std::mutex> lock(mutex_);
    replyMap_.erase(CMD_REPLY_214);
    replyMap_.erase(CMD_REPLY_20F);
  }
  int sendCode = kNetLinkFailure;
  const int state =
      pollRequest(CMD_REQUEST_QR_CODE, static_cast<std::size_t>(length), text, limits().qrMs, &sendCode, {});
  if (state < 0) return sendCode;
  std::lock_guard<std::mutex> lock(mutex_);
  if (state == kReplied) {
    // The reply that ended the wait carries the device's word.
    const auto it = replyMap_.count(CMD_REPLY_214) ? replyMap_.find(CMD_REPLY_214) : replyMap_.find(CMD_REPLY_20F);
    if (result) *result = it == replyMap_.end() ? 0 : static_cast<std::uint32_t>(it->second);
    return kNetOk;
  }
  return state == kLost ? kNetLinkFailure : kNetFailed;
}

// ---- upgrade ----

namespace {

// The upgrade data command of a type; 0 for an unknown type.
std::uint32_t upgradeDataCommand(int type, bool block) {
  switch (type) {
    case 0:
      return CMD_REQUEST_UPGRADE_DATA;
    case 1:
      return CMD_REQUEST_UPGRADE_DATA_801;
    case 2:
      return CMD_REQUEST_UPGRADE_DATA_802;
    case 3:
      return block ? CMD_REQUEST_UPGRADE_DATA_805 : CMD_REQUEST_UPGRADE_DATA_A04;
    default:
      return 0;
  }
}

}  // namespace

int CNetDVSDevice::SendUpgradeData(const void* data, int length, int type) {
  const std::uint32_t command = upgradeDataCommand(type, false);
  if (command == 0 || length < 0) return kNetLinkFailure;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    percent_ = -1;
    upgradeError_ = 0;
  }
  return SendCommand(command, static_cast<std::size_t>(length), data);
}

int CNetDVSDevice::SendUpgradeBlock(const void* data, int length, int type) {
  const std::uint32_t command = upgradeDataCommand(type, true);
  if (command == 0 || length < 0) return kNetLinkFailure;
  return SendCommand(command, static_cast<std::size_t>(length), data);
}

int CNetDVSDevice::SendUpgradeBlock(std::uint32_t number, const void* bytes, int length, int type) {
  const std::uint32_t command = upgradeDataCommand(type, true);
  if (command == 0 || length < 0 || (length > 0 && !bytes) || length > INT32_MAX - 20) return kNetLinkFailure;
  std::uint8_t head[CMD_HEADER::kSize + 4];
  CMD_HEADER header;
  header.command = command;
  header.dataLength = static_cast<std::uint32_t>(length) + 4;
  header.encode(head);
  netStore32(head + CMD_HEADER::kSize, number);
  const void* parts[2] = {head, bytes};
  const int lengths[2] = {static_cast<int>(sizeof head), length};
  return link_->SendMessageParts(parts, lengths, 2) == 0 ? kNetOk : kNetLinkFailure;
}

int CNetDVSDevice::StartUpgrade(std::uint32_t, bool start) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    percent_ = 0;
    upgradeError_ = 0;
  }
  if (!start) return kNetOk;
  std::uint8_t data[4];
  netStore32(data, 1);
  return SendCommand(CMD_REQUEST_UPDATE_START, sizeof data, data);
}

int CNetDVSDevice::GetUpgradePercent() {
  std::lock_guard<std::mutex> lock(mutex_);
  return percent_;
}

bool CNetDVSDevice::WaitUpgradeEvent(int knownPercent, int limitMs) {
  // Not exclusive: the upgrade's other requests go on meanwhile.
  RequestScope scope(*this, false);
  return waitUntil(limitMs, [this, knownPercent] { return percent_ != knownPercent || upgradeError_ != 0; }) !=
         WaitEnd::TimedOut;
}

int CNetDVSDevice::GetUpgradeError() {
  std::lock_guard<std::mutex> lock(mutex_);
  switch (upgradeError_) {
    case 0:
      return 0;
    case 1:
      return 20;
    case 22:
      return 22;
    default:
      return kNetUpgradeFailed;
  }
}

int CNetDVSDevice::GetUpgradeProgress(int* percentOut, std::uint32_t packageSize, int* estimate) {
  if (estimate) *estimate = 0;
  std::lock_guard<std::mutex> lock(mutex_);
  if (linkState_ == kNetLinkFailure) {
    lastReportedPercent_ = -1;
    return kNetLinkFailure;
  }
  int percent = percent_;
  if (lastPercent_ == 98 && percent != 100) {
    // The device says nothing between 98 % and its restart; the wait is estimated from the clock.
    const auto now = Clock::now();
    if (!timing98_) {
      timing98_ = true;
      since98_ = now;
    }
    const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(now - since98_).count();
    const long long limit =
        packageSize < kLargeUpgradePackage ? timeouts_.upgradeFinishSmallMs : timeouts_.upgradeFinishLargeMs;
    const int guess = limit > 0 ? static_cast<int>(elapsed * 10 / limit) : 0;
    if (guess != 0 && guess != lastEstimate_) {
      if (estimate) *estimate = guess;
      lastEstimate_ = guess;
    }
    if (elapsed <= limit) return kNetInProgress;
    // The device never confirmed the end of the transfer: the wait is over, but not as a success.
    return kNetTimeout;
  } else {
    timing98_ = false;
  }
  bool reported = false;
  const int result = readUpgradePercent(percent, lastReportedPercent_, percentOut, reported);
  if (reported) {
    lastPercent_ = percent;
    if (percent == 98) reached98_ = true;
  }
  return result;
}

int CNetDVSDevice::PollUpgradePercent(int* percentOut) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (linkState_ == kNetLinkFailure) {
    pollMemory_ = -1;
    return kNetLinkFailure;
  }
  bool reported = false;
  return readUpgradePercent(percent_, pollMemory_, percentOut, reported);
}

int CNetDVSDevice::ResetUpgradeQuery() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    percent_ = -1;
  }
  return SendCommand(CMD_REQUEST_UPGRADE_RESET, 0, nullptr);
}

int CNetDVSDevice::CheckUpgrade() {
  return pollYesNo(CMD_REQUEST_UPGRADE_CHECK, {CMD_REPLY_UPGRADE_CHECK_OK, CMD_REPLY_UPGRADE_CHECK_REFUSED},
                   kNetFailed);
}

int CNetDVSDevice::SetUpgradeMode(std::uint32_t mode) {
  RequestScope request(*this);
  int limit;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    replyMap_[CMD_REPLY_UPDATE_MODE] = 255;
    commandState_ = kWaiting;
    awaited_.assign({CMD_REPLY_UPDATE_MODE});
    statusEvent_ = false;
    limit = timeouts_.replyMs;
  }
  std::uint8_t data[4];
  netStore32(data, mode);
  const int sent = SendCommand(CMD_REQUEST_UPDATE_MODE, sizeof data, data);
  if (sent != kNetOk) {
    ZYR_LOG(2, "set upgrade mode failed %d, mac: %s", sent, mac_.c_str());
    std::lock_guard<std::mutex> lock(mutex_);
    awaited_.clear();
    return sent;
  }
  const WaitEnd end = waitUntil(limit, [this] { return statusEvent_; });
  std::lock_guard<std::mutex> lock(mutex_);
  awaited_.clear();
  if (end == WaitEnd::TimedOut) {
    ZYR_LOG(2, "set upgrade mode timeout, mac: %s", mac_.c_str());
    return kNetTimeout;
  }
  if (commandState_ == kReplied) return replyMap_[CMD_REPLY_UPDATE_MODE] == 1 ? kNetOk : kNetFailed;
  ZYR_LOG(2, "request failed %d, mac: %s", commandState_, mac_.c_str());
  return commandState_ == kLost ? kNetLinkFailure : kNetTimeout;
}

int CNetDVSDevice::DvrStartUpgrade(std::vector<std::uint8_t>& reply) {
  reply.clear();
  RequestScope request(*this);
  Catcher catcher;
  catcher.accepts = [](std::uint32_t id) {
    return id == CMD_REPLY_DVR_UPGRADE_START || id == CMD_REPLY_DVR_UPGRADE_START_FAIL;
  };
  if (exchange(CMD_REQUEST_UPDATE_START, 0, nullptr, catcher, limits().replyMs) != kNetOk) return kNetLinkFailure;
  reply.swap(catcher.message);
  return kNetOk;
}

int CNetDVSDevice::DvrSendUpgradeData(const void* packet, int length, std::vector<std::uint8_t>& reply) {
  reply.clear();
  if (!packet || length < static_cast<int>(CMD_HEADER::kSize)) return kNetLinkFailure;
  RequestScope request(*this);
  Catcher catcher;
  catcher.accepts = [](std::uint32_t id) {
    return id == CMD_REPLY_DVR_UPGRADE_DATA || id == CMD_REPLY_DVR_UPGRADE_PERCENT;
  };
  arm(&catcher);
  if (sendPacket(packet, static_cast<std::size_t>(length)) != kNetOk) {
    disarm();
    return kNetLinkFailure;
  }
  const WaitEnd end = waitUntil(limits().replyMs, [&catcher] { return catcher.caught; });
  disarm();
  if (end != WaitEnd::Done) return kNetLinkFailure;
  reply.swap(catcher.message);
  return kNetOk;
}

int CNetDVSDevice::DvrQueryUpgrade(std::vector<std::uint8_t>& reply) {
  reply.clear();
  RequestScope request(*this);
  Catcher catcher;
  catcher.accepts = [](std::uint32_t id) {
    return id == CMD_REPLY_DVR_UPGRADE_DATA || id == CMD_REPLY_DVR_UPGRADE_PERCENT;
  };
  if (exchange(CMD_REQUEST_DVR_UPGRADE_QUERY, 0, nullptr, catcher, limits().replyMs) != kNetOk) return kNetLinkFailure;
  reply.swap(catcher.message);
  return kNetOk;
}

NetDeviceTimeouts CNetDVSDevice::limits() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return timeouts_;
}
