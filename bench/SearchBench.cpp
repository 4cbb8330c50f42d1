// Simulated devices (100, 1000 and 5000) answer a search pass inside a private network namespace:
// the time from DRELIX_SEARCH_Manual until every device was reported found (and until the end of
// the pass), events lost and the library thread's CPU time, against a bare UDP socket that sends
// the same request and receives the same answers. The library is shut while the bare socket
// listens, so each pass has the answers to itself; passes alternate so that machine load falls on
// both.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QTemporaryDir>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "DeviceSimulator.h"
#include "NetnsBench.h"
#include "core/text/IniFile.h"
#include "platform/search/DrelixSearch.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kDeviceCounts[] = {100, 1000, 5000};
// A pass to 100 devices lasts about a millisecond, which a wake or two more or less moves by a
// fifth: the small counts take more rounds.
int roundsFor(int devices) { return devices <= 1000 ? 21 : 11; }
constexpr int kBufferBytes = 8 * 1024 * 1024;
constexpr const char* kGroup = "239.255.77.9";
constexpr std::uint16_t kSearchPort = 46601;
constexpr std::uint16_t kReplyPort = 46602;

double threadCpuMs() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

struct Recorder {
  std::size_t expected = 0;
  std::mutex mutex;
  std::condition_variable changed;
  std::set<std::string> found;
  int foundEvents = 0;
  bool ended = false;
  Clock::time_point firstFoundAt;
  Clock::time_point allFoundAt;
  Clock::time_point endAt;
  double cpuAtEndMs = 0;

  static void callback(const char* mac, int code, const char*, void* user) {
    auto* self = static_cast<Recorder*>(user);
    std::lock_guard guard(self->mutex);
    if (code == kDrelixDeviceFound) {
      ++self->foundEvents;
      self->found.insert(mac);
      if (self->found.size() == 1) self->firstFoundAt = Clock::now();
      if (self->found.size() == self->expected) self->allFoundAt = Clock::now();
    } else if (code == kDrelixPassEnd) {
      self->ended = true;
      self->endAt = Clock::now();
      self->cpuAtEndMs = threadCpuMs();
      self->changed.notify_all();
    }
  }
};

struct BareResult {
  double allReceivedMs = -1;
  double firstReceivedMs = -1;
  double cpuMs = 0;
  int distinct = 0;
};

BareResult bareSocketPass(int devices) {
  BareResult result;
  const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK, 0);
  const int on = 1;
  setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  if (setsockopt(fd, SOL_SOCKET, SO_RCVBUFFORCE, &kBufferBytes, sizeof kBufferBytes) != 0)
    setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &kBufferBytes, sizeof kBufferBytes);
  sockaddr_in local{};
  local.sin_family = AF_INET;
  local.sin_port = htons(kReplyPort);
  ::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local);
  ip_mreqn membership{};
  inet_pton(AF_INET, kGroup, &membership.imr_multiaddr);
  membership.imr_ifindex = 1;  // lo, the only interface of the namespace
  setsockopt(fd, IPPROTO_IP, IP_ADD_MEMBERSHIP, &membership, sizeof membership);
  ip_mreqn via{};
  via.imr_ifindex = 1;
  setsockopt(fd, IPPROTO_IP, IP_MULTICAST_IF, &via, sizeof via);
  sockaddr_in target{};
  target.sin_family = AF_INET;
  target.sin_port = htons(kSearchPort);
  inet_pton(AF_INET, kGroup, &target.sin_addr);
  const std::string request = "SEARCH DRS/1\r\nRequest: 1\r\n\r\n";
  std::set<std::string> macs;
  std::vector<char> buffer(65536);
  const double cpuStart = threadCpuMs();
  const auto start = Clock::now();
  ::sendto(fd, request.data(), request.size(), 0, reinterpret_cast<sockaddr*>(&target), sizeof target);
  while (static_cast<int>(macs.size()) < devices && Clock::now() - start < std::chrono::seconds(5)) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 100) <= 0) continue;
    for (;;) {
      const ssize_t n = ::recv(fd, buffer.data(), buffer.size(), 0);
      if (n <= 0) break;
      const std::string_view datagram(buffer.data(), static_cast<std::size_t>(n));
      const std::size_t at = datagram.find("Mac: ");
      if (at != std::string_view::npos) macs.insert(std::string(datagram.substr(at + 5, 17)));
      if (macs.size() == 1 && result.firstReceivedMs < 0) result.firstReceivedMs = ms(Clock::now() - start);
    }
  }
  if (static_cast<int>(macs.size()) == devices) result.allReceivedMs = ms(Clock::now() - start);
  result.cpuMs = threadCpuMs() - cpuStart;
  result.distinct = static_cast<int>(macs.size());
  ::close(fd);
  return result;
}

struct OursResult {
  double allFoundMs = -1;
  double firstFoundMs = -1;
  double endMs = -1;
  double cpuMs = 0;
  int lost = 0;
};

// One pass of the library, started before it and shut after it, so that its socket is closed
// while the bare socket listens.
OursResult libraryPass(Recorder& recorder, int devices) {
  OursResult result;
  {
    std::lock_guard guard(recorder.mutex);
    recorder.expected = static_cast<std::size_t>(devices);
    recorder.found.clear();
    recorder.foundEvents = 0;
    recorder.ended = false;
    recorder.cpuAtEndMs = -1;
  }
  if (DRELIX_SEARCH_Initial(&Recorder::callback, &recorder, 0) != kDrelixOk) return result;
  // The program starts the library long before the user asks for a pass: its thread is up.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  const auto start = Clock::now();
  DRELIX_SEARCH_Manual();
  {
    std::unique_lock lock(recorder.mutex);
    recorder.changed.wait_for(lock, std::chrono::seconds(6), [&] { return recorder.ended; });
    const int missing = devices - static_cast<int>(recorder.found.size());
    result.lost = missing + (recorder.foundEvents - static_cast<int>(recorder.found.size()));
    if (missing == 0) result.allFoundMs = ms(recorder.allFoundAt - start);
    if (!recorder.found.empty()) result.firstFoundMs = ms(recorder.firstFoundAt - start);
    if (recorder.ended) result.endMs = ms(recorder.endAt - start);
    result.cpuMs = recorder.cpuAtEndMs;  // the thread is new, so its CPU time is this pass's
  }
  DRELIX_SEARCH_Quit();
  return result;
}

bool compare(int devices) {
  DeviceSimulator simulator;
  for (int i = 0; i < devices; ++i) {
    SimDeviceConfig c;
    c.address = DeviceSimulator::loopbackAddress(i);
    c.mac = DeviceSimulator::macAddress(i);
    c.name = "IPC-" + std::to_string(i + 1);
    if (!simulator.addDevice(c)) {
      std::printf("search bench: device %d did not start\n", i);
      return false;
    }
  }
  SimDiscoveryConfig discovery;
  discovery.group = kGroup;
  discovery.searchPort = kSearchPort;
  discovery.replyPort = kReplyPort;
  std::string error;
  if (!simulator.startDiscovery(discovery, &error)) {
    std::printf("search bench: %s\n", error.c_str());
    return false;
  }

  Recorder recorder;
  std::vector<double> oursFound, oursFirst, oursEnd, oursCpu, bareFound, bareFirst, bareCpu;
  std::vector<double> roundRatios;  // ours over bare, of rounds in which both found everything
  int lost = 0;
  int bareComplete = 0;
  const int rounds = roundsFor(devices);
  const auto pause = [] { std::this_thread::sleep_for(std::chrono::milliseconds(200)); };
  for (int round = 0; round < rounds; ++round) {
    double bareMs = -1;
    double oursMs = -1;
    const auto runBare = [&] {
      const BareResult bare = bareSocketPass(devices);
      if (bare.firstReceivedMs >= 0) bareFirst.push_back(bare.firstReceivedMs);
      if (bare.allReceivedMs >= 0) {
        bareFound.push_back(bare.allReceivedMs);
        bareMs = bare.allReceivedMs;
        ++bareComplete;
      }
      bareCpu.push_back(bare.cpuMs);
      pause();
    };
    const auto runOurs = [&] {
      const OursResult ours = libraryPass(recorder, devices);
      lost += ours.lost;
      if (ours.allFoundMs >= 0) oursFound.push_back(ours.allFoundMs);
      oursMs = ours.allFoundMs;
      if (ours.firstFoundMs >= 0) oursFirst.push_back(ours.firstFoundMs);
      if (ours.endMs >= 0) oursEnd.push_back(ours.endMs);
      if (ours.cpuMs >= 0) oursCpu.push_back(ours.cpuMs);
      pause();
    };
    benchsupport::alternate(round, runBare, runOurs);
    if (oursMs >= 0 && bareMs > 0) roundRatios.push_back(oursMs / bareMs);
  }
  simulator.stop();

  using benchsupport::median;
  const std::string name = "search " + std::to_string(devices) + " devices";
  const std::string bareName = "bare socket " + std::to_string(devices) + " answers";
  benchsupport::figure(name + " first found", median(oursFirst), "ms");
  benchsupport::figure(name + " all found", median(oursFound), "ms");
  benchsupport::figure(name + " end of pass", median(oursEnd), "ms");
  benchsupport::figure(name + " events lost", lost, "events");
  benchsupport::figure(name + " library thread cpu", median(oursCpu), "ms");
  benchsupport::figure(name + " rounds complete", static_cast<double>(oursFound.size()), "rounds");
  benchsupport::figure(bareName + " first received", median(bareFirst), "ms");
  benchsupport::figure(bareName + " received", median(bareFound), "ms");
  benchsupport::figure(bareName + " cpu", median(bareCpu), "ms");
  benchsupport::figure(bareName + " rounds complete", bareComplete, "rounds");
  // A round in which a device went missing counts as failed, not as fast. The ratio is the median
  // of the rounds' own ratios: the two passes of a round saw the same machine.
  if (oursFound.size() == static_cast<std::size_t>(rounds))
    benchsupport::ratio(name + " all found", median(roundRatios), 1);
  else
    benchsupport::ratio(name + " all found (devices missed)", 0, 1);
  return true;
}

int runInNamespace() {
  QTemporaryDir dir;
  const std::string profile = dir.path().toStdString() + "/app.ini";
  if (FILE* f = std::fopen(profile.c_str(), "w")) {
    std::fprintf(f, "[Search]\nMulticastGroup=%s\nSearchPort=%u\nReplyPort=%u\n", kGroup, kSearchPort, kReplyPort);
    std::fclose(f);
  }
  zyr::setAppIniFile(std::wstring(profile.begin(), profile.end()));
  benchsupport::printLoad("before");
  for (int devices : kDeviceCounts)
    if (!compare(devices)) return 1;
  benchsupport::printLoad("after");
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  return benchsupport::runInOwnNamespace(argc, argv, MOVANTA_NETNS_RUN, "search bench",
                                         [] { return runInNamespace(); });
}
