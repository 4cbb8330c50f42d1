#pragma once

// Helpers of the framed-protocol tests: short deadlines, a recorder of device callbacks and
// frame-sink calls, and a scripted device on the far end of a socket pair.

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "LinkTestSupport.h"
#include "SimFramedCodec.h"
#include "TestSupport.h"
#include "device/framed/CNetDVSDevice.h"
#include "device/framed/FrameSink.h"
#include "device/link/SWL_TCPLink.h"

namespace framedtest {

using namespace std::chrono_literals;

// Deadlines short enough that a silent device fails a test quickly, long enough for a loaded
// machine (the sanitizers make everything slower).
inline NetDeviceTimeouts quickTimeouts() {
  NetDeviceTimeouts t;
  t.loginMs = 1000;
  t.replyMs = 1000;
  t.recordMs = 1000;
  t.activateMs = 1000;
  t.qrMs = 1000;
  t.pollMs = 1000;
  t.upgradeFinishSmallMs = 300;
  t.upgradeFinishLargeMs = 600;
  return t;
}

inline void useQuickSettings() {
  CNetDVSDevice::SetDefaultTimeouts(quickTimeouts());
  SWL_LinkSettings link;
  link.heartbeatPeriod = 200ms;
  link.receiveBudget = 2000ms;
  link.sendBudget = 2000ms;
  SWL_TCPLink::SetDefaultSettings(link);
}

// A copy of one callback or sink call.
struct Event {
  int kind = -1;
  int length = 0;
  std::string data;
  FRAME_INFO frame{};
  std::string frameData;
};

// Records device callbacks (as a NetDeviceCallback) and frame-sink calls.
class Recorder : public FrameSink {
 public:
  static int callback(void* user, CNetDevice*, int kind, int length, const void* data) {
    static_cast<Recorder*>(user)->add(kind, length, data);
    return 0;
  }
  void inputFrame(const void* data, int length) override { add(kNetEventFrame, length, data); }

  std::vector<Event> events() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return events_;
  }
  std::vector<Event> ofKind(int kind) const {
    std::vector<Event> out;
    for (const Event& e : events())
      if (e.kind == kind) out.push_back(e);
    return out;
  }
  bool waitForKind(int kind, std::size_t count, std::chrono::milliseconds limit = 5s) const {
    return testsupport::waitFor([&] { return ofKind(kind).size() >= count; }, limit);
  }
  void clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    events_.clear();
  }

 private:
  void add(int kind, int length, const void* data) {
    Event e;
    e.kind = kind;
    e.length = length;
    if (kind == kNetEventFrame && data) {
      e.frame = *static_cast<const FRAME_INFO*>(data);
      if (e.frame.data) e.frameData.assign(reinterpret_cast<const char*>(e.frame.data), e.frame.dataLength);
      e.frame.data = nullptr;
    } else if (data && length > 0) {
      e.data.assign(static_cast<const char*>(data), static_cast<std::size_t>(length));
    }
    std::lock_guard<std::mutex> lock(mutex_);
    events_.push_back(std::move(e));
  }

  mutable std::mutex mutex_;
  std::vector<Event> events_;
};

// One message as the scripted device read it.
struct Request {
  std::uint32_t id = 0;
  std::string data;
};

// The device end of a socket pair: the test writes what the device says and reads what the
// program sent (heartbeats skipped).
class ScriptedPeer {
 public:
  explicit ScriptedPeer(bool tcp = false) : pair_(tcp ? linktest::makeTcpPair() : linktest::makeUnixPair()) {}
  ~ScriptedPeer() {
    linktest::closeFd(pair_.peer);
    linktest::closeFd(pair_.ours);
  }
  ScriptedPeer(const ScriptedPeer&) = delete;
  ScriptedPeer& operator=(const ScriptedPeer&) = delete;

  // The program's end; once a device owns it, forget it here.
  int takeOurs() {
    const int fd = pair_.ours;
    pair_.ours = -1;
    return fd;
  }
  void closePeer() { linktest::closeFd(pair_.peer); }

  void say(std::uint32_t id, const std::string& data, std::uint32_t status = 0) {
    linktest::writeAll(pair_.peer, SimFramedCodec::linkFrame(SimFramedCodec::message(id, data, status)));
  }
  void sayRaw(const std::string& bytes) { linktest::writeAll(pair_.peer, bytes); }

  // The next message the program sent, within the limit; id 0 when none came.
  Request next(std::chrono::milliseconds limit = 3s) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left <= 0ms) return {};
      std::string head;
      if (!linktest::readExactly(pair_.peer, 8, &head, left)) return {};
      const std::uint32_t length = SimFramedCodec::get32(head, 4);
      if (length == 0) continue;
      std::string payload;
      if (!linktest::readExactly(pair_.peer, length, &payload, 3s) || payload.size() < 16) return {};
      return Request{SimFramedCodec::get32(payload, 0), payload.substr(16)};
    }
  }
  // The next message with that id, skipping others.
  Request expect(std::uint32_t id, std::chrono::milliseconds limit = 3s) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
      Request r =
          next(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()));
      if (r.id == id || r.id == 0) return r;
    }
    return {};
  }
  // True when no message (other than heartbeats) arrives within the limit.
  bool quiet(std::chrono::milliseconds limit) { return next(limit).id == 0; }

 private:
  linktest::SocketPair pair_;
};

inline std::array<std::uint8_t, DEVICE_HELLO::kSize> helloBytes(const SimDeviceConfig& config) {
  const std::string g = SimFramedCodec::greeting(config);
  std::array<std::uint8_t, DEVICE_HELLO::kSize> out{};
  std::memcpy(out.data(), g.data(), out.size());
  return out;
}

}  // namespace framedtest
