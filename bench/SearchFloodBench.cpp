// A flood of made-up devices sent by several threads as fast as the loopback takes them, beside
// 100 simulated devices that answer the library's automatic passes, inside a private network
// namespace. Figures: how many of the real devices the library still knows at the end of each
// round (the worst round), and the flood answers per second it handled (every answer a change,
// so each one reaches the callback) against a bare loop that only receives them on a socket of
// the same buffer, with the same senders. The two take turns, each with the group to itself; the
// ratio is the median of the rounds' own ratios.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QTemporaryDir>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "BenchSupport.h"
#include "DeviceSimulator.h"
#include "LoopbackMulticast.h"
#include "NetnsBench.h"
#include "SimSearchDevices.h"
#include "core/text/IniFile.h"
#include "platform/search/DrelixSearch.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kRealDevices = 100;
constexpr int kFloodMacs = 10000;
constexpr int kSenders = 4;
constexpr int kRounds = 5;
constexpr int kBufferBytes = 8 * 1024 * 1024;
// Smaller than what the flood's devices take (about 15 MB), so that the flood keeps pushing
// made-up devices out all the time, as it does on a large network with the default limit.
constexpr int kDocumentBytes = 4 * 1024 * 1024;
constexpr int kPassPeriodSeconds = 1;
constexpr auto kWarmUp = std::chrono::milliseconds(500);  // the queue overflows before the window
constexpr auto kWindow = std::chrono::seconds(4);         // several passes under the flood
constexpr const char* kGroup = "239.255.77.11";
constexpr std::uint16_t kSearchPort = 46701;
constexpr std::uint16_t kReplyPort = 46702;

// Two answers per made-up MAC that differ in the device name: a sender alternates them, so that
// each answer is a change of that device.
std::vector<std::string> buildDatagrams() {
  std::vector<std::string> out;
  out.reserve(2 * kFloodMacs);
  for (int variant = 0; variant < 2; ++variant)
    for (int m = 0; m < kFloodMacs; ++m) {
      char mac[18];
      std::snprintf(mac, sizeof mac, "02:10:00:00:%02X:%02X", (m >> 8) & 0xFF, m & 0xFF);
      out.push_back(
          std::string("RESULT DRS/1\r\nMac: ") + mac +
          "\r\n\r\n<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<multicastSearchResult><tcpIp><ipAddr>"
          "<item><ip>10.1.0.1</ip><mask>255.255.0.0</mask></item></ipAddr></tcpIp><productInfo><devName>IPC-" +
          std::to_string(variant) + "</devName><productSeries>ZYR-IPC</productSeries><productModel>" +
          std::string(600, 'M') + "</productModel></productInfo></multicastSearchResult>");
    }
  return out;
}

// Sends the datagrams to the group from several threads, each its share in turn, until stopped.
class Flood {
 public:
  explicit Flood(const std::vector<std::string>& datagrams) {
    for (int i = 0; i < kSenders; ++i) threads_.emplace_back([this, &datagrams, i] { run(datagrams, i); });
  }
  ~Flood() {
    stop_ = true;
    for (std::thread& thread : threads_) thread.join();
  }

 private:
  void run(const std::vector<std::string>& datagrams, int first) {
    sockaddr_in target{};
    const int fd = testsupport::openLoopbackMulticastSender(kGroup, kReplyPort, target);
    // MAC m goes out as variant 0, then (a cycle later) variant 1, and so on.
    for (std::size_t cycle = 0; !stop_; ++cycle)
      for (std::size_t m = static_cast<std::size_t>(first); m < kFloodMacs && !stop_; m += kSenders) {
        const std::string& d = datagrams[(cycle % 2) * kFloodMacs + m];
        ::sendto(fd, d.data(), d.size(), 0, reinterpret_cast<const sockaddr*>(&target), sizeof target);
      }
    ::close(fd);
  }

  std::atomic<bool> stop_{false};
  std::vector<std::thread> threads_;
};

// What the library reported: flood answers handled, and which real devices it knows.
struct Recorder {
  std::atomic<long> handled{0};
  std::mutex mutex;
  std::set<std::string> realKnown;
  std::set<std::string> realMacs;

  static void callback(const char* mac, int event, const char*, void* user) {
    auto* self = static_cast<Recorder*>(user);
    const bool real = self->realMacs.count(mac) > 0;
    if (!real && (event == kDrelixDeviceFound || event == kDrelixDeviceChanged)) {
      self->handled.fetch_add(1, std::memory_order_relaxed);
      return;
    }
    if (!real) return;
    std::lock_guard guard(self->mutex);
    if (event == kDrelixDeviceFound || event == kDrelixDeviceChanged) self->realKnown.insert(mac);
    if (event == kDrelixDeviceGone) self->realKnown.erase(mac);
  }
};

// A counter's rate over the window that follows the warm-up.
template <typename Count>
double windowRate(Count count) {
  std::this_thread::sleep_for(kWarmUp);
  const long before = count();
  const auto start = Clock::now();
  std::this_thread::sleep_for(kWindow);
  const long after = count();
  return static_cast<double>(after - before) / std::chrono::duration<double>(Clock::now() - start).count();
}

long residentKiB() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
  return 0;
}

int worstKept = kRealDevices;  // of the rounds so far

double oursRate(const std::vector<std::string>& datagrams, const std::set<std::string>& realMacs) {
  Recorder recorder;
  recorder.realMacs = realMacs;
  if (DRELIX_SEARCH_Initial(&Recorder::callback, &recorder, 0) != kDrelixOk) return 0;
  double rate = 0;
  {
    Flood flood(datagrams);
    DRELIX_SEARCH_StartAuto(kPassPeriodSeconds);
    rate = windowRate([&] { return recorder.handled.load(); });
  }
  DRELIX_SEARCH_Quit();
  std::lock_guard guard(recorder.mutex);
  worstKept = std::min(worstKept, static_cast<int>(recorder.realKnown.size()));
  return rate;
}

double bareRate(const std::vector<std::string>& datagrams) {
  const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  const int one = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  ::setsockopt(fd, SOL_SOCKET, SO_RCVBUFFORCE, &kBufferBytes, sizeof kBufferBytes);
  sockaddr_in local{};
  local.sin_family = AF_INET;
  local.sin_port = htons(kReplyPort);
  ::bind(fd, reinterpret_cast<const sockaddr*>(&local), sizeof local);
  ip_mreq membership{};
  inet_pton(AF_INET, kGroup, &membership.imr_multiaddr);
  membership.imr_interface.s_addr = htonl(INADDR_LOOPBACK);
  ::setsockopt(fd, IPPROTO_IP, IP_ADD_MEMBERSHIP, &membership, sizeof membership);
  std::atomic<long> received{0};
  std::atomic<bool> stop{false};
  std::thread receiver([&] {
    std::vector<char> buffer(65536);
    while (!stop) {
      pollfd p{fd, POLLIN, 0};
      if (::poll(&p, 1, 50) <= 0) continue;
      while (::recv(fd, buffer.data(), buffer.size(), MSG_DONTWAIT) > 0) received.fetch_add(1);
    }
  });
  double rate = 0;
  {
    Flood flood(datagrams);
    rate = windowRate([&] { return received.load(); });
  }
  stop = true;
  receiver.join();
  ::close(fd);
  return rate;
}

int runInNamespace() {
  QTemporaryDir dir;
  const std::string path = dir.path().toStdString() + "/app.ini";
  std::ofstream(path) << "[Search]\nMulticastGroup=" << kGroup << "\nSearchPort=" << kSearchPort
                      << "\nReplyPort=" << kReplyPort << "\nReceiveBufferBytes=" << kBufferBytes
                      << "\nDeviceDocumentBytes=" << kDocumentBytes << "\n";
  zyr::setAppIniFile(QString::fromStdString(path).toStdWString());

  DeviceSimulator simulator;
  std::set<std::string> realMacs;
  if (!benchsupport::startSearchDevices(simulator, kRealDevices, kGroup, kSearchPort, kReplyPort, "search flood bench",
                                        &realMacs))
    return 1;

  const std::vector<std::string> datagrams = buildDatagrams();
  benchsupport::printLoad("before");
  const long residentBefore = residentKiB();
  const auto runs = benchsupport::interleaveRuns(
      {[&] { return oursRate(datagrams, realMacs); }, [&] { return bareRate(datagrams); }}, kRounds);
  const long residentAfter = residentKiB();
  simulator.stop();
  benchsupport::figure("search flood handled", benchsupport::median(runs[0]), "datagrams/s");
  benchsupport::figure("search flood bare receive", benchsupport::median(runs[1]), "datagrams/s");
  benchsupport::figure("search flood resident growth", static_cast<double>(residentAfter - residentBefore) / 1024,
                       "MiB");
  std::printf("search flood real devices kept: %d of %d\n", worstKept, kRealDevices);
  benchsupport::ratio("search flood sustain", benchsupport::pairedRatio(runs[0], runs[1]), 1);
  benchsupport::printLoad("after");
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  return benchsupport::runInOwnNamespace(argc, argv, MOVANTA_NETNS_RUN, "search flood bench",
                                         [] { return runInNamespace(); });
}
