#pragma once

// What the tests of the search library and its wrapper share: a profile that points the library
// at a test group and ports on the loopback interface, simulated devices that answer on it, and
// a recorder of callbacks. Only for programs that run through tests/netns-run and link the
// simulator.

#include <QTemporaryDir>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "DeviceSimulator.h"
#include "TestSupport.h"
#include "core/text/IniFile.h"

namespace testsupport {

struct SearchTiming {
  int passMinMs = 150;
  int passQuietMs = 100;
  int passMaxMs = 1500;
  int missedPassesForGone = 2;
  int requestTimeoutMs = 1500;
  int requestRetryMs = 400;
};

// Writes app.ini into dir with the search section and makes it the application profile;
// moreSearchLines ("Key=value\n" each) go at the end of the search section.
inline void useSearchProfile(const QTemporaryDir& dir, const SimDiscoveryConfig& discovery,
                             const SearchTiming& timing = {}, const std::string& moreSearchLines = "") {
  const std::string path = dir.path().toStdString() + "/app.ini";
  writeFile(path, "[CONFIG]\nAutoSearchTime=5\n[Search]\nMulticastGroup=" + discovery.group + "\nSearchPort=" +
                      std::to_string(discovery.searchPort) + "\nReplyPort=" + std::to_string(discovery.replyPort) +
                      "\nPassMinMs=" + std::to_string(timing.passMinMs) + "\nPassQuietMs=" +
                      std::to_string(timing.passQuietMs) + "\nPassMaxMs=" + std::to_string(timing.passMaxMs) +
                      "\nMissedPassesForGone=" + std::to_string(timing.missedPassesForGone) +
                      "\nRequestTimeoutMs=" + std::to_string(timing.requestTimeoutMs) +
                      "\nRequestRetryMs=" + std::to_string(timing.requestRetryMs) + "\n" + moreSearchLines);
  zyr::setAppIniFile(QString::fromStdString(path).toStdWString());
}

inline SimDiscoveryConfig testDiscovery() {
  SimDiscoveryConfig config;
  config.group = "239.255.77.1";
  config.searchPort = 45601;
  config.replyPort = 45602;
  config.interfaceName = "lo";
  return config;
}

// count devices on 127.0.0.2, 127.0.0.3, ... with free HTTP ports.
inline std::vector<std::shared_ptr<SimDevice>> addSimDevices(DeviceSimulator& simulator, int count,
                                                             const SimDeviceConfig& base = {}) {
  std::vector<std::shared_ptr<SimDevice>> out;
  for (int i = 0; i < count; ++i) {
    SimDeviceConfig c = base;
    c.address = DeviceSimulator::loopbackAddress(i);
    c.mac = DeviceSimulator::macAddress(i);
    c.name = "IPC-" + std::to_string(i + 1);
    c.httpPort = 0;
    out.push_back(simulator.addDevice(c));
  }
  return out;
}

struct SearchEvent {
  int code = 0;
  std::string mac;
  std::string xml;
  std::thread::id thread;
};

// Collects the library's callbacks; thread-safe.
class SearchRecorder {
 public:
  static void callback(const char* mac, int code, const char* xml, void* user) {
    static_cast<SearchRecorder*>(user)->add(mac, code, xml);
  }
  void add(const char* mac, int code, const char* xml) {
    {
      std::lock_guard guard(mutex_);
      events_.push_back({code, mac ? mac : "", xml ? xml : "", std::this_thread::get_id()});
    }
    changed_.notify_all();
  }
  std::vector<SearchEvent> events() const {
    std::lock_guard guard(mutex_);
    return events_;
  }
  std::size_t count(int code) const {
    std::lock_guard guard(mutex_);
    std::size_t n = 0;
    for (const SearchEvent& e : events_) n += e.code == code;
    return n;
  }
  std::size_t count(int code, const std::string& mac) const {
    std::lock_guard guard(mutex_);
    std::size_t n = 0;
    for (const SearchEvent& e : events_) n += e.code == code && e.mac == mac;
    return n;
  }
  void clear() {
    std::lock_guard guard(mutex_);
    events_.clear();
  }
  // Waits (bounded) until at least n events of the code arrived.
  bool waitFor(int code, std::size_t n, std::chrono::milliseconds limit = std::chrono::seconds(5)) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, limit, [&] {
      std::size_t seen = 0;
      for (const SearchEvent& e : events_) seen += e.code == code;
      return seen >= n;
    });
  }

 private:
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<SearchEvent> events_;
};

}  // namespace testsupport
