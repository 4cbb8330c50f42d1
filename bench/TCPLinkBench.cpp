// Media-sized messages through SWL_TCPLink on loopback against a bare socket read loop (in
// alternating blocks of a second each, the median of each), and what 32 idle links cost
// between their heartbeats.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "BenchSupport.h"
#include "device/link/SWL_TCPLink.h"

namespace {

using namespace std::chrono_literals;

constexpr size_t kMessageSize = 64 * 1024;
constexpr int kBatch = 64;  // messages per benchmark iteration
constexpr int kIdleLinks = 32;

struct Pair {
  int client = -1;
  int server = -1;
};

Pair loopbackPair() {
  const int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof sa;
  if (bind(listener, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0 || listen(listener, 64) != 0 ||
      getsockname(listener, reinterpret_cast<sockaddr*>(&sa), &length) != 0)
    throw std::runtime_error("listen");
  Pair pair;
  pair.client = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (connect(pair.client, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0) throw std::runtime_error("connect");
  pair.server = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
  close(listener);
  return pair;
}

// Bytes seen by a receiver, and a wait for a running total.
struct Counter {
  std::atomic<uint64_t> bytes{0};
  std::atomic<uint64_t> target{UINT64_MAX};
  std::mutex mutex;
  std::condition_variable reached;

  void add(uint64_t n) {
    if (bytes.fetch_add(n) + n >= target.load()) {
      std::lock_guard<std::mutex> lock(mutex);
      reached.notify_all();
    }
  }
  void waitFor(uint64_t total) {
    target = total;
    std::unique_lock<std::mutex> lock(mutex);
    reached.wait(lock, [&] { return bytes.load() >= total; });
  }
};

// Loopback throughput swings by half from block to block with where the scheduler puts the
// two threads: medians of fewer blocks swing with it.
constexpr int kBlocks = 11;
constexpr auto kBlockTime = 1s;
using Clock = std::chrono::steady_clock;

// Sends batches through `sendBatch` for at least kBlockTime, waiting for the receiver after
// each batch; returns payload bytes per second.
template <typename SendBatch>
double timeBlock(Counter& counter, std::uint64_t wireBytesPerBatch, SendBatch sendBatch) {
  const auto began = Clock::now();
  std::uint64_t total = counter.bytes.load();
  std::uint64_t payload = 0;
  while (Clock::now() - began < kBlockTime) {
    if (!sendBatch()) return 0;
    total += wireBytesPerBatch;
    payload += kBatch * kMessageSize;
    counter.waitFor(total);
  }
  return payload / std::chrono::duration<double>(Clock::now() - began).count();
}

double linkBlock() {
  const Pair pair = loopbackPair();
  SWL_TCPLink* sender = SWL_TCPLink::Create(pair.client, 0, 0);
  SWL_TCPLink* receiver = SWL_TCPLink::Create(pair.server, 0, 0);
  Counter counter;
  receiver->SetRecvCallback([](void* user, char*, int length) { static_cast<Counter*>(user)->add(length); }, &counter,
                            SWL_TCPLink::kHeartbeatMode);
  receiver->StartRecvThread();
  const std::string message(kMessageSize, 'm');
  const double rate = timeBlock(counter, kBatch * kMessageSize, [&] {
    for (int i = 0; i < kBatch; ++i)
      if (sender->SendMessage(message.data(), static_cast<int>(message.size())) != 0) return false;
    return true;
  });
  SWL_TCPLink::Destroy(sender);
  SWL_TCPLink::Destroy(receiver);
  return rate;
}

// The same bytes on the wire, sent with writev and counted by a plain blocking read loop.
double bareBlock() {
  Pair pair = loopbackPair();
  Counter counter;
  std::thread reader([&] {
    std::vector<char> buffer(kMessageSize);
    for (;;) {
      const ssize_t n = recv(pair.server, buffer.data(), buffer.size(), 0);
      if (n <= 0) break;
      counter.add(static_cast<uint64_t>(n));
    }
  });
  const std::string message(kMessageSize, 'm');
  unsigned char header[LINK_HEADER::kSize];
  SWL_EncodeLinkHeader(static_cast<int32_t>(kMessageSize), header);
  const double rate = timeBlock(counter, kBatch * (kMessageSize + LINK_HEADER::kSize), [&] {
    for (int i = 0; i < kBatch; ++i) {
      iovec parts[2] = {{header, sizeof header}, {const_cast<char*>(message.data()), message.size()}};
      size_t left = sizeof header + message.size();
      iovec* part = parts;
      int count = 2;
      while (left > 0) {
        const ssize_t n = writev(pair.client, part, count);
        if (n <= 0) return false;
        left -= static_cast<size_t>(n);
        auto done = static_cast<size_t>(n);
        while (count > 0 && done >= part->iov_len) {
          done -= part->iov_len;
          ++part;
          --count;
        }
        if (count > 0) {
          part->iov_base = static_cast<char*>(part->iov_base) + done;
          part->iov_len -= done;
        }
      }
    }
    return true;
  });
  shutdown(pair.client, SHUT_RDWR);
  reader.join();
  close(pair.client);
  close(pair.server);
  return rate;
}

struct Usage {
  double cpuSeconds;
  long switches;
};

Usage usage() {
  rusage r{};
  getrusage(RUSAGE_SELF, &r);
  return {static_cast<double>(r.ru_utime.tv_sec + r.ru_stime.tv_sec) + (r.ru_utime.tv_usec + r.ru_stime.tv_usec) / 1e6,
          r.ru_nvcsw + r.ru_nivcsw};
}

// Context switches (each a thread waking and sleeping again) and CPU per second of the process
// while the body's threads idle.
template <typename Body>
void measureIdle(benchmark::State& state, std::chrono::milliseconds window, Body&& start) {
  for (auto _ : state) {
    auto stop = start();
    std::this_thread::sleep_for(200ms);  // let start-up settle
    const Usage before = usage();
    const auto began = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(window);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    const Usage after = usage();
    stop();
    state.counters["wakeups_per_s"] = static_cast<double>(after.switches - before.switches) / seconds;
    state.counters["cpu_percent"] = 100.0 * (after.cpuSeconds - before.cpuSeconds) / seconds;
  }
}

auto idleLinks(std::chrono::milliseconds heartbeat) {
  return [heartbeat] {
    SWL_LinkSettings settings;
    settings.heartbeatPeriod = heartbeat;
    auto links = std::make_shared<std::vector<SWL_TCPLink*>>();
    auto peers = std::make_shared<std::vector<int>>();
    for (int i = 0; i < kIdleLinks; ++i) {
      const Pair pair = loopbackPair();
      SWL_TCPLink* link = SWL_TCPLink::Create(pair.client, 0, 0, settings);
      link->SetRecvCallback([](void*, char*, int) {}, nullptr, SWL_TCPLink::kHeartbeatMode);
      link->StartRecvThread();
      links->push_back(link);
      peers->push_back(pair.server);
    }
    return [links, peers] {
      for (SWL_TCPLink* link : *links) SWL_TCPLink::Destroy(link);
      for (int fd : *peers) close(fd);
    };
  };
}

void IdleLinksWithHeartbeats(benchmark::State& state) { measureIdle(state, 3000ms, idleLinks(1000ms)); }
BENCHMARK(IdleLinksWithHeartbeats)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

void IdleLinksBetweenHeartbeats(benchmark::State& state) { measureIdle(state, 2000ms, idleLinks(1h)); }
BENCHMARK(IdleLinksBetweenHeartbeats)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

// A link design that polls: a receive thread waking every 3 ms and a heartbeat loop every
// 100 ms per link, as sleeping loops do.
void IdlePollingLoops(benchmark::State& state) {
  measureIdle(state, 1000ms, [] {
    auto running = std::make_shared<std::atomic<bool>>(true);
    auto threads = std::make_shared<std::vector<std::thread>>();
    for (int i = 0; i < kIdleLinks; ++i) {
      threads->emplace_back([running] {
        while (*running) std::this_thread::sleep_for(3ms);
      });
      threads->emplace_back([running] {
        while (*running) std::this_thread::sleep_for(100ms);
      });
    }
    return [running, threads] {
      *running = false;
      for (std::thread& thread : *threads) thread.join();
    };
  });
}
BENCHMARK(IdlePollingLoops)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchsupport::printLoad("before");
  // Loopback throughput swings between blocks: the ratio is the median of the blocks' own ratios.
  const auto blocks = benchsupport::interleaveRuns({linkBlock, bareBlock}, kBlocks);
  benchsupport::figure("tcplink 64KiB messages", benchsupport::median(blocks[0]) / 1e6, "MB/s");
  benchsupport::figure("bare socket read loop", benchsupport::median(blocks[1]) / 1e6, "MB/s");
  benchsupport::ratio("tcplink 64KiB messages", benchsupport::pairedRatio(blocks[0], blocks[1]), 1);
  return benchsupport::runAndSummarize(argc, argv, [](const benchsupport::Runs& runs) {
    const auto find = [&](const std::string& prefix) -> const benchsupport::Result& {
      for (const auto& [name, result] : runs)
        if (name.rfind(prefix, 0) == 0) return result;
      static const benchsupport::Result none;
      return none;
    };
    const auto& beats = find("IdleLinksWithHeartbeats").counters;
    const auto& quiet = find("IdleLinksBetweenHeartbeats").counters;
    const auto& polling = find("IdlePollingLoops").counters;
    const auto value = [](const std::map<std::string, double>& counters, const char* key) {
      const auto it = counters.find(key);
      return it == counters.end() ? 0.0 : it->second;
    };
    benchsupport::figure("32 idle links with 1 s heartbeats wake-ups", value(beats, "wakeups_per_s"), "/s");
    benchsupport::figure("32 idle links with 1 s heartbeats cpu", value(beats, "cpu_percent"), "%");
    benchsupport::figure("32 idle links between heartbeats wake-ups", value(quiet, "wakeups_per_s"), "/s");
    benchsupport::figure("32 idle links between heartbeats cpu", value(quiet, "cpu_percent"), "%");
    benchsupport::figure("32 polling link loops wake-ups", value(polling, "wakeups_per_s"), "/s");
    benchsupport::ratio("32 idle links wake-ups (with heartbeats, over polling loops)", value(beats, "wakeups_per_s"),
                        value(polling, "wakeups_per_s"));
  });
}
