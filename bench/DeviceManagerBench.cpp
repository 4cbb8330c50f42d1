// An image-settings read from 256 simulated devices through the device manager's asynchronous
// calls (queue, lookup by MAC, address choice, a fresh document, the callback on the worker) on
// its 16 workers, against the same bare DeviceApi calls shared out over 16 plain threads, in one
// run. Both write their log to a file, as the program does.
#include <QTemporaryDir>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "BenchSupport.h"
#include "DeviceSimulator.h"
#include "SimBenchSupport.h"
#include "device/http/DeviceApi.h"
#include "device/manager/DeviceManager.h"
#include "log/LogObject.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kDevices = 256;
constexpr int kRounds = 41;
constexpr unsigned kThreads = zyr::DeviceManager::kDefaultRequestWorkers;
constexpr int kChannel = 1;
constexpr auto kRoundLimit = std::chrono::seconds(120);

struct Setup {
  DeviceSimulator sim;
  std::vector<std::shared_ptr<SimDevice>> devices;
  zyr::DeviceManager manager;
  QTemporaryDir logDir;
  bool ok = true;

  Setup() {
    if (logDir.isValid()) GetLogInstance()->setLogFolder(logDir.path().toStdString());
    manager.setRequestWorkers(kThreads);
    for (int i = 0; i < kDevices && ok; ++i) {
      auto device = simbench::addListedDevice(sim, manager, i, "127.77.0.2");
      ok = device != nullptr;
      if (ok) devices.push_back(device);
    }
  }
};

Setup& setup() {
  static Setup instance;
  return instance;
}

bool bareRead(const SimDevice& device) {
  auto api = DeviceApi::create(device.mac(), device.address(), device.httpPort());
  api->setUser("admin").setPassword(device.password());
  CMarkupSTL reply;
  const bool ok = api->getImageConfigEx(kChannel, reply) == 200;
  benchmark::DoNotOptimize(reply);
  return ok;
}

// The baseline: the same bare reads on as many plain threads as the manager has workers, each
// taking the next device until none is left. The threads wait between rounds, so that a round
// pays for no thread start, as the manager's workers do not.
class BareThreads {
 public:
  explicit BareThreads(const std::vector<std::shared_ptr<SimDevice>>& devices) : devices_(devices) {
    for (unsigned i = 0; i < kThreads; ++i) threads_.emplace_back([this] { serve(); });
  }
  ~BareThreads() {
    {
      std::lock_guard guard(mutex_);
      quit_ = true;
    }
    start_.notify_all();
    for (std::thread& thread : threads_) thread.join();
  }
  BareThreads(const BareThreads&) = delete;
  BareThreads& operator=(const BareThreads&) = delete;

  bool round() {
    {
      std::lock_guard guard(mutex_);
      next_ = 0;
      failed_ = false;
      working_ = kThreads;
      ++generation_;
    }
    start_.notify_all();
    std::unique_lock lock(mutex_);
    return done_.wait_for(lock, kRoundLimit, [&] { return working_ == 0; }) && !failed_;
  }

 private:
  void serve() {
    std::uint64_t seen = 0;
    for (;;) {
      {
        std::unique_lock lock(mutex_);
        start_.wait(lock, [&] { return quit_ || generation_ != seen; });
        if (quit_) return;
        seen = generation_;
      }
      bool ok = true;
      for (std::size_t i; (i = next_.fetch_add(1)) < devices_.size();) ok = bareRead(*devices_[i]) && ok;
      std::lock_guard guard(mutex_);
      failed_ = failed_ || !ok;
      if (--working_ == 0) done_.notify_one();
    }
  }

  const std::vector<std::shared_ptr<SimDevice>>& devices_;
  std::vector<std::thread> threads_;
  std::atomic<std::size_t> next_{0};
  std::mutex mutex_;
  std::condition_variable start_;
  std::condition_variable done_;
  std::uint64_t generation_ = 0;
  unsigned working_ = 0;
  bool failed_ = false;
  bool quit_ = false;
};

bool managerRound(Setup& s) {
  std::mutex mutex;
  std::condition_variable done;
  int replies = 0;
  bool ok = true;
  for (const auto& device : s.devices) {
    const int queued = s.manager.getImageConfigAsync(
        device->mac(), "admin", device->password(),
        [&](const std::string&, int status, const XmlDocPtr& reply) {
          benchmark::DoNotOptimize(reply);
          {
            std::lock_guard guard(mutex);
            ++replies;
            ok = status == 200 && ok;
          }
          done.notify_one();
        },
        kChannel);
    if (queued != 0) return false;
  }
  std::unique_lock lock(mutex);
  return done.wait_for(lock, kRoundLimit, [&] { return replies == kDevices; }) && ok;
}

// The two kinds alternate, each round starting with the other one, so that the load of a shared
// machine falls on both alike; the figure is the median of the rounds' own ratios.
void ImageReads(benchmark::State& state) {
  Setup& s = setup();
  if (!s.ok || s.devices.size() != static_cast<std::size_t>(kDevices)) {
    state.SkipWithError("simulator did not start");
    return;
  }
  BareThreads bare(s.devices);
  // One warm-up of each: connections, caches and the worker threads.
  if (!bare.round() || !managerRound(s)) {
    state.SkipWithError("a warm-up read failed");
    return;
  }
  for (auto _ : state) {
    std::vector<double> bareMs, oursMs;
    for (int round = 0; round < kRounds; ++round) {
      const auto timed = [&](bool managerTurn) {
        const auto start = Clock::now();
        const bool ok = managerTurn ? managerRound(s) : bare.round();
        (managerTurn ? oursMs : bareMs)
            .push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        if (!ok) state.SkipWithError(managerTurn ? "a manager read failed" : "a bare read failed");
      };
      benchsupport::alternate(
          round, [&] { timed(true); }, [&] { timed(false); });
    }
    state.counters["bare_ms"] = benchsupport::median(bareMs);
    state.counters["ours_ms"] = benchsupport::median(oursMs);
    state.counters["ratio"] = benchsupport::pairedRatio(oursMs, bareMs);
  }
}
BENCHMARK(ImageReads)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  const int result = benchsupport::runAndSummarize(argc, argv, [](const benchsupport::Runs& runs) {
    const auto run = runs.find("ImageReads/iterations:1/real_time");
    if (run == runs.end() || !run->second.counters.count("ours_ms")) return;
    const auto& counters = run->second.counters;
    benchsupport::figure("device manager 256 reads on 16 workers", counters.at("ours_ms"), "ms");
    benchsupport::figure("bare DeviceApi 256 reads on 16 threads", counters.at("bare_ms"), "ms");
    // Already the median of the rounds' own ratios.
    benchsupport::ratio("device manager 256 reads vs bare 16 threads", counters.at("ratio"), 1);
  });
  setup().manager.stop();
  return result;
}
