// Search answers sent as fast as one thread can inside a private network namespace: the answers
// per second the search library handles (every answer a change, so each one reaches the
// callback) against a bare loop that only receives them on a socket of the same buffer. The two
// take turns, each with the group to itself.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QTemporaryDir>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "BenchSupport.h"
#include "NetnsBench.h"
#include "core/text/IniFile.h"
#include "platform/search/DrelixSearch.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kDatagrams = 20000;
constexpr int kMacs = 1000;
constexpr int kRounds = 5;
constexpr int kBufferBytes = 8 * 1024 * 1024;
constexpr auto kIdle = std::chrono::milliseconds(300);  // no datagram for this long: the burst is over
constexpr const char* kGroup = "239.255.77.11";
constexpr std::uint16_t kSearchPort = 46701;
constexpr std::uint16_t kReplyPort = 46702;

std::vector<std::string> buildDatagrams() {
  std::vector<std::string> out;
  out.reserve(kDatagrams);
  for (int i = 0; i < kDatagrams; ++i) {
    char mac[18];
    const int m = i % kMacs;
    std::snprintf(mac, sizeof mac, "02:10:00:00:%02X:%02X", (m >> 8) & 0xFF, m & 0xFF);
    out.push_back(std::string("RESULT DRS/1\r\nMac: ") + mac +
                  "\r\n\r\n<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<multicastSearchResult><tcpIp><ipAddr><item>"
                  "<ip>10.1.0.1</ip><mask>255.255.0.0</mask></item></ipAddr></tcpIp><productInfo><devName>IPC-" +
                  std::to_string(i) + "</devName><productSeries>ZYR-IPC</productSeries><productModel>" +
                  std::string(600, 'M') + "</productModel></productInfo></multicastSearchResult>");
  }
  return out;
}

void sendAll(const std::vector<std::string>& datagrams) {
  const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  in_addr loopback{};
  loopback.s_addr = htonl(INADDR_LOOPBACK);
  ::setsockopt(fd, IPPROTO_IP, IP_MULTICAST_IF, &loopback, sizeof loopback);
  sockaddr_in target{};
  target.sin_family = AF_INET;
  target.sin_port = htons(kReplyPort);
  inet_pton(AF_INET, kGroup, &target.sin_addr);
  for (const std::string& d : datagrams)
    ::sendto(fd, d.data(), d.size(), 0, reinterpret_cast<const sockaddr*>(&target), sizeof target);
  ::close(fd);
}

// Counts arrivals and the times of the first and the last one.
struct Arrivals {
  std::atomic<int> count{0};
  std::atomic<std::int64_t> firstNs{0};
  std::atomic<std::int64_t> lastNs{0};
  void note() {
    const std::int64_t now = Clock::now().time_since_epoch().count();
    if (count.fetch_add(1) == 0) firstNs = now;
    lastNs = now;
  }
  // Waits until the burst is over; arrivals per second from the first to the last.
  double rate() {
    int seen = -1;
    while (seen != count.load()) {
      seen = count.load();
      std::this_thread::sleep_for(kIdle);
    }
    const double seconds = static_cast<double>(lastNs - firstNs) / 1e9;
    return seconds > 0 ? count / seconds : 0;
  }
};

double oursRate(const std::vector<std::string>& datagrams) {
  Arrivals arrivals;
  const auto callback = [](const char*, int event, const char*, void* user) {
    if (event == kDrelixDeviceFound || event == kDrelixDeviceChanged) static_cast<Arrivals*>(user)->note();
  };
  if (DRELIX_SEARCH_Initial(callback, &arrivals, 0) != kDrelixOk) return 0;
  sendAll(datagrams);
  const double rate = arrivals.rate();
  DRELIX_SEARCH_Quit();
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
  Arrivals arrivals;
  std::atomic<bool> stop{false};
  std::thread receiver([&] {
    std::vector<char> buffer(65536);
    while (!stop) {
      pollfd p{fd, POLLIN, 0};
      if (::poll(&p, 1, 50) <= 0) continue;
      while (::recv(fd, buffer.data(), buffer.size(), MSG_DONTWAIT) > 0) arrivals.note();
    }
  });
  sendAll(datagrams);
  const double rate = arrivals.rate();
  stop = true;
  receiver.join();
  ::close(fd);
  return rate;
}

int runInNamespace() {
  QTemporaryDir dir;
  const std::string path = dir.path().toStdString() + "/app.ini";
  std::ofstream(path) << "[Search]\nMulticastGroup=" << kGroup << "\nSearchPort=" << kSearchPort
                      << "\nReplyPort=" << kReplyPort << "\nReceiveBufferBytes=" << kBufferBytes << "\n";
  zyr::setAppIniFile(QString::fromStdString(path).toStdWString());
  const std::vector<std::string> datagrams = buildDatagrams();
  benchsupport::printLoad("before");
  const std::vector<double> medians =
      benchsupport::interleave({[&] { return oursRate(datagrams); }, [&] { return bareRate(datagrams); }}, kRounds);
  benchsupport::figure("search flood handled", medians[0], "datagrams/s");
  benchsupport::figure("search flood bare receive", medians[1], "datagrams/s");
  benchsupport::ratio("search flood", medians[0], medians[1]);
  benchsupport::printLoad("after");
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  return benchsupport::runInOwnNamespace(argc, argv, MOVANTA_NETNS_RUN, "search flood bench",
                                         [] { return runInNamespace(); });
}
