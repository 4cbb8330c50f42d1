// The search wrapper under a flood of made-up and malformed answers beside simulated devices,
// inside a private network namespace.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QTemporaryDir>
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <set>
#include <thread>

#include "HangGuard.h"
#include "LogCapture.h"
#include "LoopbackMulticast.h"
#include "SearchTestSupport.h"
#include "device/manager/DeviceManager.h"
#include "device/search/CDrelixManage.h"
#include "platform/search/DrelixSearchEngine.h"

namespace {

constexpr int kGoodDevices = 100;
constexpr int kFloodMacs = 10000;
constexpr int kFloodPerSecond = 4000;
constexpr int kPeriodSeconds = 2;
// Below what the flood's storable answers take (about 2.8 MB), above what one period of it brings:
// the made-up devices heard longest ago make room, the devices that answer every pass stay.
constexpr std::size_t kDocumentLimit = 2560 * 1024;
constexpr const char* kFloodMarker = "flood-marker";

std::string floodMac(int index) {
  char text[18];
  std::snprintf(text, sizeof text, "02:00:%02X:%02X:%02X:00", (index >> 16) & 0xFF, (index >> 8) & 0xFF, index & 0xFF);
  return text;
}

std::string plausibleDocument(const std::string& mac) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<multicastSearchResult><productInfo><devName>" +
         std::string(kFloodMarker) + "</devName><serialNo>" + mac +
         "</serialNo><productSeries>ZYR-IPC</productSeries><productModel>" + std::string(800, 'M') +
         "</productModel></productInfo></multicastSearchResult>";
}

std::string deepDocument() {
  std::string body = "<multicastSearchResult>";
  for (int i = 0; i < 2000; ++i) body += "<a>";
  body += kFloodMarker;
  for (int i = 0; i < 2000; ++i) body += "</a>";
  return body + "</multicastSearchResult>";
}

// Each kind of bad datagram a flood brings: name, headers, body.
struct FloodKind {
  const char* name;
  std::string (*make)(const std::string& mac);
};

const FloodKind kFloodKinds[] = {
    {"truncated",
     [](const std::string& mac) {
       const std::string document = plausibleDocument(mac);
       return "RESULT DRS/1\r\nMac: " + mac + "\r\n\r\n" + document.substr(0, document.size() / 2);
     }},
    {"deep nesting",
     [](const std::string& mac) { return "RESULT DRS/1\r\nMac: " + mac + "\r\n\r\n" + deepDocument(); }},
    {"huge headers",
     [](const std::string& mac) {
       std::string out = "RESULT DRS/1\r\nMac: " + mac + "\r\n";
       for (int i = 0; i < 40; ++i) out += "X-Filler-" + std::to_string(i) + ": " + std::string(1000, 'x') + "\r\n";
       return out + "\r\n" + plausibleDocument(mac);
     }},
    {"bad encoding",
     [](const std::string& mac) {
       return "RESULT DRS/1\r\nMac: " + mac +
              "\r\n\r\n<?xml version=\"1.0\" encoding=\"UTF-16\"?>\r\n<multicastSearchResult><productInfo><devName>" +
              kFloodMarker + "\xFF\xFE\xC0\x80\xED\xA0\x80</devName><productSeries>\xFF</productSeries>" +
              "</productInfo></multicastSearchResult>";
     }},
    {"made-up device",
     [](const std::string& mac) { return "RESULT DRS/1\r\nMac: " + mac + "\r\n\r\n" + plausibleDocument(mac); }},
};

// Sends the flood to the search group on loopback from its own thread until stopped.
class FloodSender {
 public:
  explicit FloodSender(const SimDiscoveryConfig& discovery) {
    fd_ = testsupport::openLoopbackMulticastSender(discovery.group, discovery.replyPort, target_);
    thread_ = std::thread([this] { run(); });
  }
  ~FloodSender() {
    stop_ = true;
    thread_.join();
    ::close(fd_);
  }
  std::size_t sent() const { return sent_; }

 private:
  void run() {
    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    std::size_t index = 0;
    while (!stop_) {
      // Paced by the clock: as many as are due, then a millisecond's sleep.
      const auto due = static_cast<std::size_t>(
          std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count() * kFloodPerSecond / 1000);
      for (; index < due && !stop_; ++index) {
        const FloodKind& kind = kFloodKinds[index % std::size(kFloodKinds)];
        const std::string datagram = kind.make(floodMac(static_cast<int>(index % kFloodMacs)));
        if (::sendto(fd_, datagram.data(), datagram.size(), 0, reinterpret_cast<const sockaddr*>(&target_),
                     sizeof target_) > 0)
          ++sent_;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }

  int fd_ = -1;
  sockaddr_in target_{};
  std::atomic<bool> stop_{false};
  std::atomic<std::size_t> sent_{0};
  std::thread thread_;
};

// Made-up devices sent as fast as the loopback takes them, from several threads at once, until
// stopped: more than the library can handle, so its queue overflows all the time.
class SaturatingFlood {
 public:
  SaturatingFlood(const SimDiscoveryConfig& discovery, int senders) {
    for (int i = 0; i < senders; ++i)
      threads_.emplace_back([this, discovery, i, senders] { run(discovery, i, senders); });
  }
  ~SaturatingFlood() {
    stop_ = true;
    for (std::thread& thread : threads_) thread.join();
  }
  std::size_t sent() const { return sent_; }

 private:
  void run(const SimDiscoveryConfig& discovery, int first, int step) {
    sockaddr_in target{};
    const int fd = testsupport::openLoopbackMulticastSender(discovery.group, discovery.replyPort, target);
    std::vector<std::string> datagrams;
    for (int m = first; m < kFloodMacs; m += step) {
      const std::string mac = floodMac(m);
      datagrams.push_back("RESULT DRS/1\r\nMac: " + mac + "\r\n\r\n" + plausibleDocument(mac));
    }
    for (std::size_t i = 0; !stop_; i = (i + 1) % datagrams.size()) {
      if (::sendto(fd, datagrams[i].data(), datagrams[i].size(), 0, reinterpret_cast<const sockaddr*>(&target),
                   sizeof target) > 0)
        ++sent_;
    }
    ::close(fd);
  }

  std::atomic<bool> stop_{false};
  std::atomic<std::size_t> sent_{0};
  std::vector<std::thread> threads_;
};

// Counts what the wrapper tells its observers: pass ends, and removals of real and made-up devices.
class SearchWatcher : public CObserver<SEARCH_INFO> {
 public:
  explicit SearchWatcher(const std::vector<std::shared_ptr<SimDevice>>& real) {
    for (const auto& device : real) real_.insert(device->mac());
  }
  void Update(SEARCH_INFO info, CObservable<SEARCH_INFO>*) override {
    {
      std::lock_guard guard(mutex_);
      if (info.type == SEARCH_INFO::kPassEnd) ++passEnds_;
      if (info.type == SEARCH_INFO::kRemoved && info.device) {
        if (real_.count(info.device->key))
          realRemoved_.push_back(info.device->key);
        else
          ++floodRemoved_;
      }
    }
    changed_.notify_all();
  }
  // Waits (bounded) until at least passes more passes ended and made-up devices were pushed out.
  bool waitForPassesUnderPressure(std::size_t passes, std::chrono::seconds limit) {
    std::unique_lock lock(mutex_);
    const std::size_t passTarget = passEnds_ + passes;
    const std::size_t removedTarget = floodRemoved_ + 1;
    return changed_.wait_for(lock, limit, [&] { return passEnds_ >= passTarget && floodRemoved_ >= removedTarget; });
  }
  std::vector<std::string> realRemoved() const {
    std::lock_guard guard(mutex_);
    return realRemoved_;
  }
  std::size_t passEnds() const {
    std::lock_guard guard(mutex_);
    return passEnds_;
  }

 private:
  std::set<std::string> real_;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::size_t passEnds_ = 0;
  std::size_t floodRemoved_ = 0;
  std::vector<std::string> realRemoved_;
};

// Waits (bounded) for a condition that other threads bring about, looking every few milliseconds.
template <typename Condition>
bool eventually(Condition condition, std::chrono::seconds limit) {
  const auto until = std::chrono::steady_clock::now() + limit;
  while (!condition()) {
    if (std::chrono::steady_clock::now() >= until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

// A flood at loopback speed beside devices that answer every pass: the queue overflows and the
// made-up devices fill every byte the documents may take, yet no device that answers the
// library's requests is ever pushed out, and what is held stays under its limits.
TEST(CDrelixManageFloodTest, ASaturatingFloodNeverPushesOutADeviceThatAnswersOurRequests) {
  if (const std::string why = testsupport::privateNetworkProblem(); !why.empty()) GTEST_SKIP() << why;
  testsupport::HangGuard guard("saturating flood", std::chrono::seconds(150));
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const SimDiscoveryConfig discovery = testsupport::testDiscovery();
  testsupport::SearchTiming timing;
  timing.missedPassesForGone = 3;
  constexpr std::size_t kQueueLimit = 1024 * 1024;
  testsupport::useSearchProfile(dir, discovery, timing,
                                "DeviceDocumentBytes=" + std::to_string(kDocumentLimit) +
                                    "\nReceiveQueueBytes=" + std::to_string(kQueueLimit) + "\n");
  DeviceSimulator simulator;
  const auto real = testsupport::addSimDevices(simulator, kGoodDevices);
  std::string error;
  ASSERT_TRUE(simulator.startDiscovery(discovery, &error)) << error;
  zyr::DeviceManager::instance().clearDevices();

  CDrelixManage manage;
  SearchWatcher watcher(real);
  manage.Attach(&watcher);
  ASSERT_EQ(manage.Initial(), kDrelixOk);
  DrelixSearchEngine& engine = DrelixSearchEngine::instance();
  const auto everyRealListed = [&] {
    return std::all_of(real.begin(), real.end(), [&](const auto& d) { return manage.FindDevice(d->mac()) != nullptr; });
  };
  bool saturated = false;
  bool allListed = false;
  bool underPressure = false;
  std::size_t sent = 0;
  {
    SaturatingFlood flood(discovery, 4);
    // Saturated: the queue has overflowed and the made-up devices fill what documents may take.
    saturated =
        eventually([&] { return engine.droppedDatagrams() > 0 && engine.documentBytes() > kDocumentLimit * 9 / 10; },
                   std::chrono::seconds(30));
    manage.StartAutoSearch(1);
    allListed = saturated && eventually(everyRealListed, std::chrono::seconds(30));
    // Several passes more, each long enough for a device to be missed, while the flood goes on
    // pushing made-up devices out.
    underPressure =
        allListed && watcher.waitForPassesUnderPressure(2 * timing.missedPassesForGone, std::chrono::seconds(60));
    sent = flood.sent();
  }
  const long stillListed =
      std::count_if(real.begin(), real.end(), [&](const auto& d) { return manage.FindDevice(d->mac()) != nullptr; });
  const std::size_t heldBytes = engine.documentBytes();
  manage.Quit();
  manage.Detach(&watcher);
  simulator.stop();

  std::printf("saturating flood: %zu datagrams\n", sent);
  ASSERT_TRUE(saturated) << "the flood did not fill the queue and the documents";
  EXPECT_TRUE(allListed);
  EXPECT_TRUE(underPressure) << "the passes did not go on, or the flood pushed nothing out";
  EXPECT_EQ(stillListed, kGoodDevices);
  EXPECT_EQ(watcher.realRemoved(), std::vector<std::string>());
  for (const auto& device : real)
    EXPECT_TRUE(zyr::DeviceManager::instance().findDevice(device->mac())) << device->mac();
  EXPECT_LE(heldBytes, kDocumentLimit);
}

TEST(CDrelixManageFloodTest, EveryGoodDeviceIsListedWithinTwoPassesAndMemoryStaysUnderTheLimit) {
  if (const std::string why = testsupport::privateNetworkProblem(); !why.empty()) GTEST_SKIP() << why;
  testsupport::HangGuard guard("flood", std::chrono::seconds(120));
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const SimDiscoveryConfig discovery = testsupport::testDiscovery();
  testsupport::useSearchProfile(dir, discovery, {}, "DeviceDocumentBytes=" + std::to_string(kDocumentLimit) + "\n");
  DeviceSimulator simulator;
  const auto good = testsupport::addSimDevices(simulator, kGoodDevices);
  std::string error;
  ASSERT_TRUE(simulator.startDiscovery(discovery, &error)) << error;
  zyr::DeviceManager::instance().clearDevices();
  testsupport::LogCapture log(2);

  CDrelixManage manage;
  SearchWatcher watcher(good);
  manage.Attach(&watcher);
  ASSERT_EQ(manage.Initial(), kDrelixOk);
  DrelixSearchEngine& engine = DrelixSearchEngine::instance();
  std::size_t peakBytes = 0;
  const auto sample = [&] { peakBytes = std::max(peakBytes, engine.documentBytes()); };
  bool flooded = false;
  std::size_t passesBeforeListed = 0;
  bool allListed = false;
  bool passesWentOn = false;
  std::size_t sent = 0;
  long stillListed = 0;
  {
    FloodSender flood(discovery);
    // The made-up devices fill the list before the first request leaves, however fast the flood
    // is sent here: half of what the documents may take.
    flooded = eventually(
        [&] {
          sample();
          return engine.documentBytes() >= kDocumentLimit / 2;
        },
        std::chrono::seconds(30));
    manage.StartAutoSearch(kPeriodSeconds);
    allListed = flooded && eventually(
                               [&] {
                                 sample();
                                 passesBeforeListed = watcher.passEnds();
                                 return std::all_of(good.begin(), good.end(),
                                                    [&](const auto& d) { return manage.FindDevice(d->mac()); });
                               },
                               std::chrono::seconds(60));
    // The limit holds for as long as the flood goes on (every made-up MAC comes by several times),
    // and making room for it never drops a device that answers every pass: two passes more.
    const std::size_t passTarget = watcher.passEnds() + 2;
    passesWentOn = allListed && eventually(
                                    [&] {
                                      sample();
                                      return watcher.passEnds() >= passTarget;
                                    },
                                    std::chrono::seconds(60));
    sent = flood.sent();
    stillListed = std::count_if(good.begin(), good.end(), [&](const auto& d) { return manage.FindDevice(d->mac()); });
  }
  manage.Quit();
  manage.Detach(&watcher);
  simulator.stop();

  ::testing::Test::RecordProperty("flood_datagrams", std::to_string(sent));
  ::testing::Test::RecordProperty("peak_document_bytes", std::to_string(peakBytes));
  std::printf("flood: %zu datagrams, peak of device documents %zu bytes\n", sent, peakBytes);
  ASSERT_TRUE(flooded) << "the flood never filled half of what the documents may take";
  EXPECT_TRUE(allListed);
  // Listed by the end of the second pass, counted in passes rather than seconds so that a slow
  // machine under the flood cannot fail it.
  EXPECT_LE(passesBeforeListed, 2u);
  EXPECT_TRUE(passesWentOn);
  EXPECT_EQ(stillListed, kGoodDevices);
  for (const auto& device : good)
    EXPECT_TRUE(zyr::DeviceManager::instance().findDevice(device->mac())) << device->mac();
  EXPECT_LE(peakBytes, kDocumentLimit);
  EXPECT_GT(peakBytes, 0u);
  // Repeated failures come as a few counted lines, never with what the flood sent.
  const auto lines = log.lines();
  EXPECT_LT(lines.size(), 50u);
  for (const std::string& line : lines) EXPECT_EQ(line.find(kFloodMarker), std::string::npos) << line;
}

}  // namespace
