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
#include <cstdio>
#include <fstream>
#include <thread>

#include "HangGuard.h"
#include "LogCapture.h"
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
    fd_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    in_addr loopback{};
    loopback.s_addr = htonl(INADDR_LOOPBACK);
    ::setsockopt(fd_, IPPROTO_IP, IP_MULTICAST_IF, &loopback, sizeof loopback);
    target_.sin_family = AF_INET;
    target_.sin_port = htons(discovery.replyPort);
    inet_pton(AF_INET, discovery.group.c_str(), &target_.sin_addr);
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

TEST(CDrelixManageFloodTest, EveryGoodDeviceIsListedWithinTwoPeriodsAndMemoryStaysUnderTheLimit) {
  if (const std::string why = testsupport::privateNetworkProblem(); !why.empty()) GTEST_SKIP() << why;
  testsupport::HangGuard guard("flood", std::chrono::seconds(60));
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const SimDiscoveryConfig discovery = testsupport::testDiscovery();
  testsupport::useSearchProfile(dir, discovery);
  {
    std::ofstream profile(dir.path().toStdString() + "/app.ini", std::ios::app);
    profile << "DeviceDocumentBytes=" << kDocumentLimit << "\n";
  }
  zyr::setAppIniFile((dir.path() + "/app.ini").toStdWString());
  DeviceSimulator simulator;
  const auto good = testsupport::addSimDevices(simulator, kGoodDevices);
  std::string error;
  ASSERT_TRUE(simulator.startDiscovery(discovery, &error)) << error;
  zyr::DeviceManager::instance().clearDevices();
  testsupport::LogCapture log(2);

  CDrelixManage manage;
  ASSERT_EQ(manage.Initial(), kDrelixOk);
  std::size_t peakBytes = 0;
  bool allListed = false;
  std::size_t sent = 0;
  long stillListed = 0;
  {
    FloodSender flood(discovery);
    // The flood has filled the queue and the list before the first request leaves.
    std::this_thread::sleep_for(std::chrono::seconds(1));
    manage.StartAutoSearch(kPeriodSeconds);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2 * kPeriodSeconds);
    while (std::chrono::steady_clock::now() < deadline) {
      peakBytes = std::max(peakBytes, DrelixSearchEngine::instance().documentBytes());
      allListed = std::all_of(good.begin(), good.end(), [&](const auto& d) { return manage.FindDevice(d->mac()); });
      if (allListed) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // The limit holds for as long as the flood goes on (every made-up MAC comes by several times),
    // and making room for it never drops a device that answers every pass.
    for (int i = 0; i < 2 * kPeriodSeconds * 50; ++i) {
      peakBytes = std::max(peakBytes, DrelixSearchEngine::instance().documentBytes());
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    sent = flood.sent();
    stillListed = std::count_if(good.begin(), good.end(), [&](const auto& d) { return manage.FindDevice(d->mac()); });
  }
  manage.Quit();
  simulator.stop();

  ::testing::Test::RecordProperty("flood_datagrams", std::to_string(sent));
  ::testing::Test::RecordProperty("peak_document_bytes", std::to_string(peakBytes));
  std::printf("flood: %zu datagrams, peak of device documents %zu bytes\n", sent, peakBytes);
  EXPECT_GT(sent, static_cast<std::size_t>(kFloodPerSecond)) << "the flood ran";
  EXPECT_TRUE(allListed);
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
