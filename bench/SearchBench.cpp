// Simulated devices (100, 1000 and 5000) answer a search pass inside a private network namespace:
// the time from DRELIX_SEARCH_Manual until every device was reported found (and until the end of
// the pass), events lost and the library thread's CPU time, against a bare UDP socket that sends
// the same request and receives the same answers. The library is shut while the bare socket
// listens, so each pass has the answers to itself; rounds alternate so that machine load falls on
// both. A pass to 100 devices lasts well under a millisecond, which a wake more or less moves by a
// fifth, and where the library's threads happen to run moves all passes of one start alike: a
// round is several starts of the library, each with many passes back to back, alternating with
// as many of the bare socket, and its ratio is that of the passes' summed times.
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
#include "SimSearchDevices.h"
#include "core/text/IniFile.h"
#include "platform/search/DrelixSearch.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kDeviceCounts[] = {100, 1000, 5000};
int roundsFor(int devices) { return devices <= 1000 ? 21 : 11; }
// Passes of a session: 8 ms of passes or so at every count (a pass takes about 4 µs a device).
constexpr int kSessionsPerRound = 16;
int passesFor(int devices) { return std::max(2, 2000 / devices); }  // per session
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
      if (self->found.size() == self->expected) {
        self->allFoundAt = Clock::now();
        self->changed.notify_all();
      }
    } else if (code == kDrelixPassEnd) {
      self->ended = true;
      self->endAt = Clock::now();
      self->cpuAtEndMs = threadCpuMs();
      self->changed.notify_all();
    }
  }
};

// One round's figures: each pass's times, and the sums the round's ratio is made of.
struct RoundResult {
  std::vector<double> allMs;  // of the passes that saw every device
  std::vector<double> firstMs;
  double totalAllMs = 0;  // summed over the round's passes
  bool complete = true;   // every pass saw every device
  double cpuMs = 0;       // per pass
  double endMs = -1;      // the last pass's end (the library only)
  int lost = 0;           // the library only
};

RoundResult bareSocketSession(int devices, int passes) {
  RoundResult result;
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
  std::vector<char> buffer(65536);
  const double cpuStart = threadCpuMs();
  for (int pass = 0; pass < passes; ++pass) {
    const std::string request = "SEARCH DRS/1\r\nRequest: " + std::to_string(pass + 1) + "\r\n\r\n";
    std::set<std::string> macs;
    double firstMs = -1;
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
        if (macs.size() == 1 && firstMs < 0) firstMs = ms(Clock::now() - start);
      }
    }
    if (firstMs >= 0) result.firstMs.push_back(firstMs);
    if (static_cast<int>(macs.size()) == devices) {
      result.allMs.push_back(ms(Clock::now() - start));
      result.totalAllMs += result.allMs.back();
    } else {
      result.complete = false;
    }
  }
  result.cpuMs = (threadCpuMs() - cpuStart) / passes;
  ::close(fd);
  return result;
}

// Passes of the library back to back, each after ClearDeviceInfo so that every device is found
// anew; started before them and shut after them, so that its socket is closed while the bare
// socket listens. With toEnd, the last pass runs to its end (for its end and CPU figures).
RoundResult librarySession(Recorder& recorder, int devices, int passes, bool toEnd) {
  RoundResult result;
  if (DRELIX_SEARCH_Initial(&Recorder::callback, &recorder, 0) != kDrelixOk) {
    result.complete = false;
    return result;
  }
  // The program starts the library long before the user asks for a pass: its thread is up.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  for (int pass = 0; pass < passes; ++pass) {
    {
      std::lock_guard guard(recorder.mutex);
      recorder.expected = static_cast<std::size_t>(devices);
      recorder.found.clear();
      recorder.foundEvents = 0;
      recorder.ended = false;
      recorder.cpuAtEndMs = -1;
    }
    DRELIX_SEARCH_ClearDeviceInfo();
    const auto start = Clock::now();
    DRELIX_SEARCH_Manual();
    const bool last = toEnd && pass + 1 == passes;
    std::unique_lock lock(recorder.mutex);
    recorder.changed.wait_for(lock, std::chrono::seconds(6), [&] {
      return last ? recorder.ended : recorder.found.size() == recorder.expected || recorder.ended;
    });
    const int missing = devices - static_cast<int>(recorder.found.size());
    result.lost += missing + (recorder.foundEvents - static_cast<int>(recorder.found.size()));
    if (!recorder.found.empty()) result.firstMs.push_back(ms(recorder.firstFoundAt - start));
    if (missing == 0) {
      result.allMs.push_back(ms(recorder.allFoundAt - start));
      result.totalAllMs += result.allMs.back();
    } else {
      result.complete = false;
    }
    if (last && recorder.ended) {
      result.endMs = ms(recorder.endAt - start);
      result.cpuMs = recorder.cpuAtEndMs / passes;  // the thread is new, so its CPU time is this session's
    }
  }
  DRELIX_SEARCH_Quit();
  return result;
}

bool compare(int devices) {
  DeviceSimulator simulator;
  if (!benchsupport::startSearchDevices(simulator, devices, kGroup, kSearchPort, kReplyPort, "search bench"))
    return false;

  Recorder recorder;
  std::vector<double> oursFound, oursFirst, oursEnd, oursCpu, bareFound, bareFirst, bareCpu;
  std::vector<double> roundRatios;  // ours over bare, of rounds in which both found everything
  int lost = 0;
  int bareComplete = 0;
  int oursComplete = 0;
  const int rounds = roundsFor(devices);
  const int passes = passesFor(devices);
  const auto pause = [] { std::this_thread::sleep_for(std::chrono::milliseconds(200)); };
  const auto append = [](std::vector<double>& to, const std::vector<double>& from) {
    to.insert(to.end(), from.begin(), from.end());
  };
  // A session's figures added to its round's.
  const auto merge = [&](RoundResult& round, const RoundResult& session) {
    append(round.allMs, session.allMs);
    append(round.firstMs, session.firstMs);
    round.totalAllMs += session.totalAllMs;
    round.complete = round.complete && session.complete;
    round.lost += session.lost;
    if (session.endMs >= 0) round.endMs = session.endMs;
    if (session.cpuMs > 0) round.cpuMs = session.cpuMs;
  };
  for (int round = 0; round < rounds; ++round) {
    RoundResult bare;
    RoundResult ours;
    for (int session = 0; session < kSessionsPerRound; ++session)
      benchsupport::alternate(
          round + session, [&] { merge(bare, bareSocketSession(devices, passes)); },
          [&] { merge(ours, librarySession(recorder, devices, passes, session == 0)); });
    append(bareFirst, bare.firstMs);
    append(bareFound, bare.allMs);
    bareComplete += bare.complete;
    bareCpu.push_back(bare.cpuMs);
    lost += ours.lost;
    append(oursFirst, ours.firstMs);
    append(oursFound, ours.allMs);
    oursComplete += ours.complete;
    if (ours.endMs >= 0) oursEnd.push_back(ours.endMs);
    if (ours.cpuMs > 0) oursCpu.push_back(ours.cpuMs);
    if (ours.complete && bare.complete && bare.totalAllMs > 0) roundRatios.push_back(ours.totalAllMs / bare.totalAllMs);
    pause();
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
  benchsupport::figure(name + " passes per round", passes * kSessionsPerRound, "passes");
  benchsupport::figure(name + " rounds complete", oursComplete, "rounds");
  benchsupport::figure(bareName + " first received", median(bareFirst), "ms");
  benchsupport::figure(bareName + " received", median(bareFound), "ms");
  benchsupport::figure(bareName + " cpu", median(bareCpu), "ms");
  benchsupport::figure(bareName + " rounds complete", bareComplete, "rounds");
  // A round in which a device went missing counts as failed, not as fast. The ratio is the median
  // of the rounds' own ratios: the passes of a round saw the same machine.
  if (oursComplete == rounds)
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
