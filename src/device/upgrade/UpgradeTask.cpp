#include "device/upgrade/UpgradeTask.h"

#include <algorithm>
#include <vector>

#include "core/crypto/Digest.h"
#include "core/crypto/Wiped.h"
#include "device/framed/CNetDVSDevice.h"
#include "device/framed/NetProtocol.h"
#include "device/link/TcpProbe.h"
#include "device/upgrade/UpgradeBlockDigests.h"
#include "device/upgrade/UpgradeCoordinator.h"
#include "device/upgrade/UpgradeListener.h"
#include "log/LogObject.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* kRecorderModel = "DVR";
constexpr int kDvrBlockHeaderSize = 12;

int ignoreDeviceEvent(void*, CNetDevice*, int, int, const void*) { return 0; }

bool isSetAddress(const std::string& ip) { return !ip.empty() && ip != "0.0.0.0"; }

long long elapsedMs(Clock::time_point since) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - since).count();
}

int loginStatus(int code) {
  switch (code) {
    case 1:
      return kUpgradeWrongCredentials;
    case kNetLoginRefused:
    case 6:
      return kUpgradeLoginRefused;
    case 23:
      return kUpgradeNeedsUpgradeModeLogin;
    case 24:
      return kUpgradeNeedsNormalLogin;
    default:
      return kUpgradeFailed;
  }
}

int connectStatus(int error) {
  return error == kNetVersionTooOld || error == kNetVersionTooNew ? kUpgradeUnsupportedDevice : kUpgradeFailed;
}

std::uint32_t replyId(const std::vector<std::uint8_t>& reply) {
  return reply.size() >= CMD_HEADER::kSize ? netLoad32(reply.data()) : 0;
}

// The device percent of a recorder's 0xA0004 reply: its first data byte.
int replyPercent(const std::vector<std::uint8_t>& reply) {
  return reply.size() > CMD_HEADER::kSize ? reply[CMD_HEADER::kSize] : 0;
}

}  // namespace

UpgradeTask::UpgradeTask(UpgradeListener* listener, const std::string& user, const std::string& password,
                         zyr::DeviceInfoPtr device, int type, int mode)
    : listener_(listener), user_(user), password_(password), device_(std::move(device)), type_(type), mode_(mode) {}

UpgradeTask::~UpgradeTask() = default;

// ---- fields ----

UpgradeTask& UpgradeTask::setType(int type) {
  std::lock_guard<std::mutex> lock(mutex_);
  type_ = type;
  return *this;
}

UpgradeTask& UpgradeTask::setMode(int mode) {
  std::lock_guard<std::mutex> lock(mutex_);
  mode_ = mode;
  return *this;
}

UpgradeTask& UpgradeTask::setUserPassword(const std::string& user, const std::string& password) {
  std::lock_guard<std::mutex> lock(mutex_);
  user_ = user;
  password_.assign(password);
  return *this;
}

UpgradeTask& UpgradeTask::setDeviceInfo(const zyr::DeviceInfoPtr& device) {
  std::lock_guard<std::mutex> lock(mutex_);
  device_ = device;
  return *this;
}

UpgradeTask& UpgradeTask::setPackage(const UpgradePackagePtr& package) {
  std::lock_guard<std::mutex> lock(mutex_);
  package_ = package;
  return *this;
}

UpgradeTask& UpgradeTask::setSettings(const UpgradeSettings& settings) {
  std::lock_guard<std::mutex> lock(mutex_);
  givenSettings_ = settings;
  return *this;
}

UpgradeTask& UpgradeTask::setCoordinator(UpgradeCoordinator* coordinator) {
  std::lock_guard<std::mutex> lock(mutex_);
  coordinator_ = coordinator;
  return *this;
}

void UpgradeTask::getUserPassword(std::string& user, std::string& password) const {
  std::lock_guard<std::mutex> lock(mutex_);
  user = user_;
  password = password_.get();
}

bool UpgradeTask::getDeviceInfo(zyr::DeviceInfo& out) const {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!device_) return false;
  out = *device_;
  return true;
}

zyr::DeviceInfoPtr UpgradeTask::deviceInfo() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return device_;
}

std::string UpgradeTask::mac() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return device_ ? device_->mac : std::string();
}

int UpgradeTask::type() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return type_;
}

bool UpgradeTask::hasPackage() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return package_ && !package_->empty();
}

UpgradePackagePtr UpgradeTask::package() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return package_;
}

int UpgradeTask::status() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return status_;
}

int UpgradeTask::progress() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return progress_;
}

// ---- cancellation and the task event ----

void UpgradeTask::cancel() {
  std::shared_ptr<CNetDVSDevice> current;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    cancelled_ = true;
    current = current_;
  }
  wake_.notify_all();
  // A try in a device request ends now instead of at the request's deadline.
  if (current) current->Abort();
}

bool UpgradeTask::isCancelled() const { return cancelled_.load(); }

void UpgradeTask::notifyDeviceOnline() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    online_ = true;
  }
  wake_.notify_all();
}

void UpgradeTask::resetOnline() {
  std::lock_guard<std::mutex> lock(mutex_);
  online_ = false;
}

bool UpgradeTask::pause(int ms) {
  std::unique_lock<std::mutex> lock(mutex_);
  wake_.wait_for(lock, std::chrono::milliseconds(std::max(ms, 0)), [this] { return cancelled_.load(); });
  return !cancelled_;
}

UpgradeTask::WaitEnd UpgradeTask::waitOnline(int ms) {
  std::unique_lock<std::mutex> lock(mutex_);
  wake_.wait_for(lock, std::chrono::milliseconds(std::max(ms, 0)), [this] { return cancelled_ || online_; });
  if (cancelled_) return WaitEnd::Cancelled;
  return online_ ? WaitEnd::Signalled : WaitEnd::TimedOut;
}

void UpgradeTask::holdDevice(const std::shared_ptr<CNetDVSDevice>& net) {
  bool abort = false;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    current_ = net;
    abort = net && cancelled_;
  }
  if (abort) net->Abort();
}

// ---- status and listener calls ----

void UpgradeTask::setStatus(int status) {
  int old;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (status_ == status) return;
    old = status_;
    status_ = status;
  }
  if (listener_) listener_->onUpgradeStatusChanged(mac(), old, status);
}

void UpgradeTask::setProgress(int progress) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (progress_ == progress) return;
    progress_ = progress;
  }
  if (listener_) listener_->onUpgradeProgress(mac(), progress);
}

void UpgradeTask::notifyStart() {
  if (listener_) listener_->onUpgradeStart(mac());
}

void UpgradeTask::notifyAttempt() {
  if (listener_) listener_->onUpgradeAttempt(mac());
}

void UpgradeTask::notifyFinished() {
  if (listener_) listener_->onUpgradeFinished(mac(), status());
}

bool UpgradeTask::finishUnstarted(int status) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (runBegun_ || finished_) return false;
    finished_ = true;
    endedUnstarted_ = true;
  }
  setStatus(status);
  notifyFinished();
  return true;
}

void UpgradeTask::setStarted() {
  setStatus(kUpgradeStarted);
  notifyStart();
}

bool UpgradeTask::isDeviceInfoChanged(const zyr::DeviceInfo& earlier) const {
  std::lock_guard<std::mutex> lock(mutex_);
  return device_ && (device_->softwareVer != earlier.softwareVer || device_->build != earlier.build);
}

// ---- the run ----

std::string UpgradeTask::chooseAddress(const zyr::DeviceInfo& device) {
  std::vector<std::string> candidates;
  if (!settings_.testDeviceIp.empty()) {
    candidates.push_back(settings_.testDeviceIp);
  } else {
    if (isSetAddress(device.ip2)) candidates.push_back(device.ip2);
    if (!device.ip.empty() && device.ip != device.ip2) candidates.push_back(device.ip);
  }
  if (candidates.empty()) return {};
  UpgradeCoordinator* coordinator;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    coordinator = coordinator_;
  }
  return coordinator ? coordinator->claimAddress(device.mac, candidates) : candidates.front();
}

void UpgradeTask::run() {
  if (runUntilRestart()) finishRestart();
}

bool UpgradeTask::runUntilRestart() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Ended before it began (its batch stopped): nothing to run, nothing more to report.
    if (endedUnstarted_) return false;
    runBegun_ = true;
    settings_ = givenSettings_ ? *givenSettings_ : UpgradeSettings::load();
  }
  const UpgradeSettings& s = settings_;
  setStarted();
  zyr::DeviceInfo start;
  getDeviceInfo(start);
  const std::string mac = start.mac;
  int mode;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    mode = mode_;
  }
  const int kind = type();
  ZYR_LOG(1, "upgrade device, type: %d, mode: %d, mac: %s, tryMaxCount: %d", kind, mode, mac.c_str(), s.tryMaxCount);

  UpgradeCoordinator* coordinator;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    coordinator = coordinator_;
  }
  bool loginUpgradeMode = false;
  int result = kUpgradeNotStarted;
  int tries = 0;
  int triesHere = 0;
  std::string lastIp;
  std::optional<RestartWait> restart;
  while (tries < s.tryMaxCount && triesHere < s.tryMaxCountSingle) {
    if (isCancelled()) {
      ZYR_LOG(2, "upgrade is cancelled, mac: %s", mac.c_str());
      break;
    }
    zyr::DeviceInfo device;
    if (!getDeviceInfo(device) || (s.testDeviceIp.empty() && device.ip.empty() && !isSetAddress(device.ip2))) {
      ZYR_LOG(3, "invalid device info, mac: %s", mac.c_str());
      result = kUpgradeFailed;
      break;
    }
    const std::string wanted = !s.testDeviceIp.empty()    ? s.testDeviceIp
                               : isSetAddress(device.ip2) ? device.ip2
                                                          : device.ip;
    if (!lastIp.empty() && wanted != lastIp) {
      ZYR_LOG(1, "%d(%d) times upgrade device, ip changed reset tryCount, mac: %s, lastIp: %s, currentIp: %s", tries,
              triesHere, mac.c_str(), lastIp.c_str(), wanted.c_str());
      triesHere = 0;
    }
    lastIp = wanted;
    ++tries;
    ++triesHere;
    if (triesHere > 1 && !pause(s.retryPauseMs)) {
      ZYR_LOG(2, "upgrade is cancelled, mac: %s", mac.c_str());
      break;
    }
    getDeviceInfo(device);
    const std::string address = chooseAddress(device);
    if (address.empty()) {
      // Every address of the device is in use by another upgrade: sending now could reach the
      // other device.
      ZYR_LOG(2, "%d(%d) times upgrade device, no free address, mac: %s, ip1: %s, ip2: %s", tries, triesHere,
              mac.c_str(), device.ip.c_str(), device.ip2.c_str());
      result = kUpgradeFailed;
      continue;
    }
    struct Release {
      UpgradeCoordinator* coordinator;  // null once the restart wait holds the address
      const std::string& mac;
      ~Release() {
        if (coordinator) coordinator->releaseAddress(mac);
      }
    } release{coordinator, mac};

    ZYR_LOG(1, "%d(%d) times upgrade device, mac: %s, ip1: %s, ip2: %s, currentIp: %s:%u, loginUpgradeMode: %d", tries,
            triesHere, mac.c_str(), device.ip.c_str(), device.ip2.c_str(), address.c_str(),
            static_cast<unsigned>(device.dataPort), loginUpgradeMode ? 1 : 0);
    notifyAttempt();

    int lastPercent = 0;
    result = device.productModel == kRecorderModel ? upgradeDVR(device, address, lastPercent)
                                                   : upgrade(device, address, loginUpgradeMode, lastPercent);
    if (isCancelled()) {
      ZYR_LOG(2, "upgrade is cancelled, mac: %s", mac.c_str());
      result = kUpgradeFailed;
      break;
    }
    // A wrong password is not tried again: devices lock an account after a few failed logins.
    if (result == kUpgradeInvalidPackage || result == kUpgradeUnsupportedDevice || result == kUpgradeWrongCredentials)
      break;
    if (result == kUpgradeNeedsUpgradeModeLogin) {
      loginUpgradeMode = true;
      continue;
    }
    if (result == kUpgradeNeedsNormalLogin) {
      loginUpgradeMode = false;
      continue;
    }
    if (result == kUpgradeNeedsUpgradeMode) {
      ZYR_LOG(1, "wait upgrade mode, mac: %s", mac.c_str());
      resetOnline();
      setStatus(kUpgradeWaitingForDevice);
      const WaitEnd end = waitOnline(s.upgradeModeMs);
      if (end == WaitEnd::TimedOut) {
        ZYR_LOG(2, "device reboot timeout, mac: %s", mac.c_str());
        result = kUpgradeRebootTimeout;
        break;
      }
      if (end == WaitEnd::Cancelled) {
        ZYR_LOG(2, "upgrade is cancelled, mac: %s", mac.c_str());
        result = kUpgradeFailed;
        break;
      }
      ZYR_LOG(1, "device reboot, mac: %s", mac.c_str());
      loginUpgradeMode = true;
      if (!pause(s.upgradeModeSettleMs)) {
        ZYR_LOG(2, "upgrade is cancelled, mac: %s", mac.c_str());
        result = kUpgradeFailed;
        break;
      }
      continue;
    }
    if (result == kUpgradeSuccess || lastPercent == 100) {
      // The probes of the restart wait go through this address: it stays held until the wait ends.
      release.coordinator = nullptr;
      restart = RestartWait{address, device.dataPort, start, tries};
      break;
    }
    if (lastPercent != 0) break;
  }
  if (restart) {
    std::lock_guard<std::mutex> lock(mutex_);
    restart_ = std::move(restart);
    return true;
  }
  finish(result, tries);
  return false;
}

std::optional<UpgradeTask::RestartWait> UpgradeTask::takeRestart() {
  std::optional<RestartWait> wait;
  std::lock_guard<std::mutex> lock(mutex_);
  wait.swap(restart_);
  return wait;
}

void UpgradeTask::finishRestart() {
  const std::optional<RestartWait> wait = takeRestart();
  if (!wait) return;
  const int result = confirmRestart(*wait);
  releaseAddress();
  finish(result, wait->tries);
}

bool UpgradeTask::abandonRestart(int status) {
  const std::optional<RestartWait> wait = takeRestart();
  if (!wait) return false;
  releaseAddress();
  finish(status, wait->tries);
  return true;
}

void UpgradeTask::releaseAddress() {
  UpgradeCoordinator* coordinator;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    coordinator = coordinator_;
  }
  if (coordinator) coordinator->releaseAddress(mac());
}

int UpgradeTask::confirmRestart(const RestartWait& wait) {
  const zyr::DeviceInfo& start = wait.start;
  const std::string& mac = start.mac;
  const bool offline = waitDeviceOffline(wait.address, wait.port, start);
  if (isCancelled()) return kUpgradeFailed;
  setStatus(kUpgradeWaitingForDevice);
  const int kind = type();
  if (kind == kUpgradeSoftware && !offline && !isDeviceInfoChanged(start)) {
    // A device that never restarted has not taken the new software.
    ZYR_LOG(2, "device did not restart, mac: %s", mac.c_str());
    return kUpgradeTimeout;
  }
  const int back = waitDeviceReboot(start);
  if (back == kUpgradeSuccess || back == kUpgradeRebootTimeout || back == kUpgradeFailed) return back;
  if (kind != kUpgradeSoftware || isDeviceInfoChanged(start)) return kUpgradeSuccess;
  ZYR_LOG(2, "software version did not change, mac: %s, version: %s, build: %d", mac.c_str(), start.softwareVer.c_str(),
          start.build);
  return kUpgradeTimeout;
}

void UpgradeTask::finish(int result, int tries) {
  const std::string mac = this->mac();
  if (result == kUpgradeSuccess)
    ZYR_LOG(1, "%d times upgrade succeed, mac: %s", tries, mac.c_str());
  else
    ZYR_LOG(2, "%d times upgrade failed %d, mac: %s", tries, result, mac.c_str());
  finished_ = true;
  setStatus(result);
  notifyFinished();
}

bool UpgradeTask::waitDeviceOffline(const std::string& address, std::uint16_t port, const zyr::DeviceInfo& earlier) {
  const UpgradeSettings& s = settings_;
  const std::string mac = earlier.mac;
  ZYR_LOG(1, "wait device offline, mac: %s, ip: %s:%u, timeout: %ds", mac.c_str(), address.c_str(),
          static_cast<unsigned>(port), s.offlineMs / 1000);
  const bool software = type() == kUpgradeSoftware;
  const auto begin = Clock::now();
  auto reachedAt = begin;
  bool offline = false;
  while (elapsedMs(begin) < s.offlineMs) {
    if (isCancelled()) {
      ZYR_LOG(2, "upgrade cancelled, mac: %s", mac.c_str());
      return false;
    }
    // A device that restarts quickly may be back with its new version before it ever looked
    // offline for long enough.
    if (software && isDeviceInfoChanged(earlier)) {
      offline = true;
      break;
    }
    if (probeTcpConnectHost(address.c_str(), port, s.probeMs)) {
      reachedAt = Clock::now();
    } else if (elapsedMs(reachedAt) > s.offlineAfterMs) {
      offline = true;
      break;
    }
    pause(s.pollMs);
  }
  if (offline)
    ZYR_LOG(1, "device is offline, mac: %s", mac.c_str());
  else
    ZYR_LOG(2, "device is not offline, mac: %s", mac.c_str());
  return offline;
}

int UpgradeTask::waitDeviceReboot(const zyr::DeviceInfo& earlier) {
  const UpgradeSettings& s = settings_;
  const std::string mac = earlier.mac;
  ZYR_LOG(1, "wait device reboot, mac: %s, timeout: %ds", mac.c_str(), s.rebootMs / 1000);
  const bool software = type() == kUpgradeSoftware;
  resetOnline();
  const auto begin = Clock::now();
  bool seen = false;
  for (;;) {
    if (isCancelled()) {
      ZYR_LOG(2, "upgrade cancelled, mac: %s", mac.c_str());
      return kUpgradeFailed;
    }
    if (software && isDeviceInfoChanged(earlier)) return kUpgradeSuccess;
    if (seen) return kUpgradeDeviceBack;
    const long long left = s.rebootMs - elapsedMs(begin);
    if (left <= 0) {
      ZYR_LOG(2, "wait device reboot timeout, mac: %s", mac.c_str());
      return kUpgradeRebootTimeout;
    }
    if (waitOnline(static_cast<int>(std::min<long long>(left, std::max(s.pollMs, 1)))) == WaitEnd::Signalled) {
      ZYR_LOG(1, "device reboot, mac: %s", mac.c_str());
      seen = true;
    }
  }
}

// ---- cameras ----

UpgradeTask::HeldDevice::~HeldDevice() {
  if (net_) task_.holdDevice(nullptr);
}

UpgradePackagePtr UpgradeTask::packageToSend(const std::string& mac) const {
  UpgradePackagePtr package = this->package();
  if (!package || package->empty()) {
    ZYR_LOG(2, "ivnalid package data, mac: %s", mac.c_str());
    return nullptr;
  }
  return package;
}

int UpgradeTask::connectDevice(const zyr::DeviceInfo& device, const std::string& address, HeldDevice& held) {
  int error = 0;
  std::shared_ptr<CNetDVSDevice> net = CNetDVSDevice::CreateServerObject(
      device.mac, address, device.dataPort, &ignoreDeviceEvent, nullptr, &error, settings_.connectMs, &cancelled_);
  if (!net) {
    ZYR_LOG(3, "connect failed %d, mac: %s", error, device.mac.c_str());
    return connectStatus(error);
  }
  holdDevice(net);
  held.net_ = std::move(net);
  return kUpgradeSuccess;
}

int UpgradeTask::withCredentials(
    const std::function<int(const std::string& user, const std::string& password)>& login) const {
  std::string user;
  zyr::SecretText password;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    user = user_;
    password = password_;
  }
  return login(user, password.get());
}

int UpgradeTask::upgrade(const zyr::DeviceInfo& device, const std::string& address, bool loginUpgradeMode,
                         int& lastPercent) {
  lastPercent = 0;
  const std::string& mac = device.mac;
  const UpgradePackagePtr package = packageToSend(mac);
  if (!package) return kUpgradeInvalidPackage;
  const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(package->data()), package->size());
  const bool gzip = IsGzipPackage(bytes.data(), bytes.size());
  const bool newFormat = IsNewFormatPackage(bytes.data(), bytes.size());

  HeldDevice net(*this);
  const int connected = connectDevice(device, address, net);
  if (connected != kUpgradeSuccess) return connected;

  // Every package kind goes only after a login: a device takes no command before one, and
  // firmware sent past a refused login would reach a device whose owner did not let us in.
  NET_LOGIN_INFO info;
  const int login = withCredentials([&](const std::string& user, const std::string& password) {
    return net->Login(user, password, &info, loginUpgradeMode);
  });
  if (login != kNetOk) {
    ZYR_LOG(3, "login failed %d, mac: %s", login, mac.c_str());
    return loginStatus(login);
  }
  const std::uint32_t softwareVersion = info.softwareVersion();
  ZYR_LOG(1, "login succeed, softwareVersion: 0x%08X, mac: %s", softwareVersion, mac.c_str());

  UpgradeDeviceFacts facts;
  facts.type = type();
  facts.softwareVersion = softwareVersion;
  facts.productType = net->Greeting().productType;
  facts.superUser = settings_.superUser;
  facts.mac = mac;
  const UpgradePackageCheck check = CheckUpgradePackage(bytes, facts);
  if (check.status != 0) return kUpgradeInvalidPackage;
  const UpgradeBlocks blocks(bytes.first(check.sendSize));
  // The digests are only for the log; the upgrades of a batch share them, and they are worked
  // out while the device switches to upgrade mode.
  const std::shared_ptr<UpgradeBlockDigests> digests =
      GetLogInstance()->admits(1) ? UpgradeBlockDigests::forPackage(package, blocks.totalSize()) : nullptr;
  if (digests) digests->prepare();
  ZYR_LOG(1, "mac: %s, totalSize: %d, blockSize: %d, firstBlockSize: %d, numberOfBlock: %d", mac.c_str(),
          static_cast<int>(blocks.totalSize()), static_cast<int>(blocks.blockSize()),
          static_cast<int>(blocks.firstBlockSize()), UpgradeBlocks::kCount);

  const int started = net->StartUpgrade(static_cast<std::uint32_t>(facts.type), newFormat);
  if (started != kNetOk) {
    ZYR_LOG(2, "start upgrade failed %d, mac: %s", started, mac.c_str());
    return kUpgradeFailed;
  }
  return sendBlocks(*net, digests, blocks, !gzip && !newFormat, lastPercent);
}

int UpgradeTask::sendBlocks(CNetDVSDevice& net, const std::shared_ptr<UpgradeBlockDigests>& digests,
                            const UpgradeBlocks& blocks, bool plainPackage, int& lastPercent) {
  const UpgradeSettings& s = settings_;
  const std::string& mac = net.Mac();
  const int kind = type();
  int mode;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    mode = mode_;
  }
  const auto send = [&](int number) {
    const std::span<const std::uint8_t> bytes = blocks.block(number);
    const int sent =
        net.SendUpgradeBlock(static_cast<std::uint32_t>(number), bytes.data(), static_cast<int>(bytes.size()), kind);
    if (sent != kNetOk) {
      ZYR_LOG(number == 1 ? 3 : 2, "%d times send data failed %d, mac: %s", number, sent, mac.c_str());
      return false;
    }
    if (digests) {
      ZYR_LOG(1, "%d times send data succeed, mac: %s, sentSize: %d, blockMD5: %s", number, mac.c_str(),
              static_cast<int>(bytes.size() + sizeof(std::uint32_t)), digests->block(number).c_str());
    }
    return true;
  };

  // Read before the first block goes: an acknowledgement that comes back before the wait
  // begins must still count as news, or the wait would sit out a whole poll interval.
  int known = net.GetUpgradePercent();
  if (!send(1)) return kUpgradeFailed;
  int sent = 1;
  auto acknowledgedAt = Clock::now();
  for (;;) {
    // Wakes as soon as the device answers; the poll interval bounds every pause.
    net.WaitUpgradeEvent(known, std::max(s.pollMs, 1));
    if (isCancelled()) {
      ZYR_LOG(2, "upgrade cancelled, mac: %s", mac.c_str());
      return kUpgradeFailed;
    }
    const int failure = net.GetUpgradeError();
    if (failure != 0) {
      ZYR_LOG(3, "upgrade failed %d, mac: %s", failure, mac.c_str());
      return failure;
    }
    const int percent = net.GetUpgradePercent();
    known = percent;
    lastPercent = std::max(percent, 0);
    setProgress(lastPercent);
    if (percent == sent) {
      acknowledgedAt = Clock::now();
      if (sent == UpgradeBlocks::kCount) {
        if (digests) {
          ZYR_LOG(1, "send data finished, mac: %s, totalSize: %d, md5: %s", mac.c_str(),
                  static_cast<int>(blocks.totalSize()), digests->all().c_str());
        }
        return kUpgradeSuccess;
      }
      if (plainPackage && mode == 1 && sent == UpgradeBlocks::kCount - 1) {
        const int switched = net.SetUpgradeMode(static_cast<std::uint32_t>(mode));
        if (switched != kNetOk && switched != kNetTimeout) {
          ZYR_LOG(3, "set upgrade mode failed %d, mac: %s", switched, mac.c_str());
          return kUpgradeFailed;
        }
        ZYR_LOG(1, "set upgrade mode return %d, mac: %s", switched, mac.c_str());
      }
      ++sent;
      if (!send(sent)) return kUpgradeFailed;
      continue;
    }
    if (!net.IsLinkLost()) {
      const long long limit = sent == UpgradeBlocks::kCount ? s.completeMs
                              : sent == 1                   ? 2LL * s.progressMs
                                                            : s.progressMs;
      if (elapsedMs(acknowledgedAt) > limit) {
        ZYR_LOG(2, "%d times wait timeout, mac: %s, time: %ds", sent, mac.c_str(), static_cast<int>(limit / 1000));
        return kUpgradeTimeout;
      }
      continue;
    }
    ZYR_LOG(2, "%d times device disconnected, mac: %s", sent, mac.c_str());
    return sent == UpgradeBlocks::kCount ? kUpgradeTimeout : kUpgradeFailed;
  }
}

// ---- recorders ----

int UpgradeTask::upgradeDVR(const zyr::DeviceInfo& device, const std::string& address, int& lastPercent) {
  lastPercent = 0;
  const std::string& mac = device.mac;
  const UpgradePackagePtr package = packageToSend(mac);
  if (!package) return kUpgradeInvalidPackage;
  HeldDevice net(*this);
  const int connected = connectDevice(device, address, net);
  if (connected != kUpgradeSuccess) return connected;

  const int login = withCredentials(
      [&](const std::string& user, const std::string& password) { return net->DvrLogin(user, password); });
  if (login != kNetOk) {
    ZYR_LOG(3, "login failed %d, mac: %s", login, mac.c_str());
    return login == 1 ? kUpgradeWrongCredentials : login == kNetLoginRefused ? kUpgradeLoginRefused : kUpgradeFailed;
  }
  std::vector<std::uint8_t> reply;
  const int started = net->DvrStartUpgrade(reply);
  if (started != kNetOk) {
    ZYR_LOG(3, "start upgrade failed %d, mac: %s", started, mac.c_str());
    return kUpgradeFailed;
  }
  // Only clears the device object's percent and failure code.
  net->StartUpgrade(static_cast<std::uint32_t>(type()), false);
  if (replyId(reply) != CMD_REPLY_DVR_UPGRADE_START) {
    ZYR_LOG(3, "start upgrade failed 0x%08x, mac: %s", replyId(reply), mac.c_str());
    return kUpgradeFailed;
  }
  const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(package->data()), package->size());
  sendDvrBlocks(*net, UpgradeBlocks(bytes), lastPercent);
  if (isCancelled()) return kUpgradeFailed;
  if (lastPercent == 100) {
    ZYR_LOG(1, "send data succeed, mac: %s", mac.c_str());
    return kUpgradeSuccess;
  }
  ZYR_LOG(2, "send data failed %d, mac: %s", lastPercent, mac.c_str());
  return kUpgradeFailed;
}

int UpgradeTask::sendDvrBlocks(CNetDVSDevice& net, const UpgradeBlocks& blocks, int& lastPercent) {
  const std::string& mac = net.Mac();
  std::vector<std::uint8_t> packet;
  std::vector<std::uint8_t> reply;
  for (int number = 1; number <= UpgradeBlocks::kCount; ++number) {
    if (isCancelled()) {
      ZYR_LOG(2, "upgrade cancelled, mac: %s", mac.c_str());
      return kUpgradeFailed;
    }
    // One packet: command header, block header (total size, number, length), the block.
    const std::span<const std::uint8_t> block = blocks.block(number);
    packet.assign(CMD_HEADER::kSize + kDvrBlockHeaderSize + block.size(), 0);
    CMD_HEADER header;
    header.command = CMD_REQUEST_UPGRADE_DATA;
    header.dataLength = static_cast<std::uint32_t>(block.size() + kDvrBlockHeaderSize);
    header.encode(packet.data());
    netStore32(packet.data() + CMD_HEADER::kSize, static_cast<std::uint32_t>(blocks.totalSize()));
    netStore32(packet.data() + CMD_HEADER::kSize + 4, static_cast<std::uint32_t>(number));
    netStore32(packet.data() + CMD_HEADER::kSize + 8, static_cast<std::uint32_t>(block.size()));
    if (!block.empty()) std::copy(block.begin(), block.end(), packet.begin() + CMD_HEADER::kSize + kDvrBlockHeaderSize);
    const int sent = net.DvrSendUpgradeData(packet.data(), static_cast<int>(packet.size()), reply);
    if (sent != kNetOk) {
      if (number > 1) ZYR_LOG(2, "%d times send data failed %d, mac: %s", number, sent, mac.c_str());
      return kUpgradeFailed;
    }
    ZYR_LOG(1, "%d times send data succeed, mac: %s", number, mac.c_str());
    if (number == UpgradeBlocks::kCount) break;  // its reply is not examined
    if (replyId(reply) != CMD_REPLY_DVR_UPGRADE_PERCENT) {
      ZYR_LOG(2, "%d times send data failed 0x%08x, mac: %s", number, replyId(reply), mac.c_str());
      return kUpgradeFailed;
    }
    if (isCancelled()) {
      ZYR_LOG(2, "upgrade cancelled, mac: %s", mac.c_str());
      return kUpgradeFailed;
    }
    lastPercent = replyPercent(reply);
    setProgress(lastPercent);
  }
  if (net.DvrQueryUpgrade(reply) != kNetOk) return kUpgradeFailed;
  if (replyId(reply) != CMD_REPLY_DVR_UPGRADE_PERCENT) {
    ZYR_LOG(2, "%d times send data failed 0x%08x, mac: %s", UpgradeBlocks::kCount, replyId(reply), mac.c_str());
    return kUpgradeFailed;
  }
  lastPercent = replyPercent(reply);
  setProgress(lastPercent);
  return kUpgradeSuccess;
}
