// CNetDVSDevice, by role: the upgrade commands of cameras and recorders.

#include <chrono>

#include "device/framed/CNetDVSDevice.h"
#include "device/framed/CNetDVSDeviceShared.h"
#include "device/link/SWL_TCPLink.h"
#include "log/LogObject.h"

namespace {

using Clock = std::chrono::steady_clock;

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

}  // namespace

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

int CNetDVSDevice::exchangeForReply(std::uint32_t command, std::function<bool(std::uint32_t)> accepts,
                                    std::vector<std::uint8_t>& reply) {
  reply.clear();
  RequestScope request(*this);
  Catcher catcher;
  catcher.accepts = std::move(accepts);
  if (exchange(command, 0, nullptr, catcher, limits().replyMs) != kNetOk) return kNetLinkFailure;
  reply.swap(catcher.message);
  return kNetOk;
}

int CNetDVSDevice::DvrStartUpgrade(std::vector<std::uint8_t>& reply) {
  return exchangeForReply(
      CMD_REQUEST_UPDATE_START,
      [](std::uint32_t id) { return id == CMD_REPLY_DVR_UPGRADE_START || id == CMD_REPLY_DVR_UPGRADE_START_FAIL; },
      reply);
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
  return exchangeForReply(
      CMD_REQUEST_DVR_UPGRADE_QUERY,
      [](std::uint32_t id) { return id == CMD_REPLY_DVR_UPGRADE_DATA || id == CMD_REPLY_DVR_UPGRADE_PERCENT; }, reply);
}
