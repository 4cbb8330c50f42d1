#include "device/framed/CNetDVSDevice.h"

// CNetDVSDevice, by role: creation with the connection and greeting, the link, the waits and the reply
// dispatcher here; the login, configuration items, media and upgrade in CNetDVSDeviceLogin.cpp,
// CNetDVSDeviceConfig.cpp, CNetDVSDeviceMedia.cpp and CNetDVSDeviceUpgrade.cpp.

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>

#include "device/framed/CNetDVSDeviceShared.h"
#include "device/link/SWL_ConnectProc.h"
#include "device/link/SWL_TCPLink.h"
#include "log/LogObject.h"

namespace {

using Clock = std::chrono::steady_clock;

std::mutex g_timeoutsMutex;
NetDeviceTimeouts g_timeouts;

int remainingMs(Clock::time_point deadline) {
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left <= 0 ? 0 : static_cast<int>(std::min<long long>(left, 1 << 30));
}

// 0 when the login speaks the greeting's version, else 13 or 14 (logged).
int checkVersion(std::uint32_t version, bool acceptNewer, const std::string& mac) {
  if (version == DEVICE_HELLO::kProtocolVersion || (version > DEVICE_HELLO::kProtocolVersion && acceptNewer))
    return kNetOk;
  ZYR_LOG(3, "unsupported device %d, mac: %s", static_cast<int>(version), mac.c_str());
  return version < DEVICE_HELLO::kProtocolVersion ? kNetVersionTooOld : kNetVersionTooNew;
}

}  // namespace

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
          channel[netdvs::kPicturePosition[type]] = static_cast<std::uint8_t>(word(type));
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

NetDeviceTimeouts CNetDVSDevice::limits() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return timeouts_;
}
