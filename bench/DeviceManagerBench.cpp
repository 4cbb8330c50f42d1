// An image-settings read from 256 simulated devices through the device manager's asynchronous
// calls (queue, lookup by MAC, address choice, a fresh document, the callback on the worker),
// against the same reads made one after another with bare DeviceApi calls, in one run. Both write
// their log to a file, as the program does.
#include <QTemporaryDir>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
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
constexpr int kRounds = 6;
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

bool bareRound(Setup& s) {
  bool ok = true;
  for (const auto& device : s.devices) {
    auto api = DeviceApi::create(device->mac(), device->address(), device->httpPort());
    api->setUser("admin").setPassword(device->password());
    CMarkupSTL reply;
    ok = api->getImageConfigEx(kChannel, reply) == 200 && ok;
    benchmark::DoNotOptimize(reply);
  }
  return ok;
}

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
// machine falls on both alike.
void ImageReads(benchmark::State& state) {
  Setup& s = setup();
  if (!s.ok || s.devices.size() != static_cast<std::size_t>(kDevices)) {
    state.SkipWithError("simulator did not start");
    return;
  }
  // One warm-up of each: connections, caches and the worker thread.
  if (!bareRound(s) || !managerRound(s)) {
    state.SkipWithError("a warm-up read failed");
    return;
  }
  for (auto _ : state) {
    Clock::duration bare{}, ours{};
    for (int round = 0; round < kRounds; ++round) {
      for (int step = 0; step < 2; ++step) {
        const bool managerTurn = (round + step) % 2 == 1;
        const auto start = Clock::now();
        const bool ok = managerTurn ? managerRound(s) : bareRound(s);
        (managerTurn ? ours : bare) += Clock::now() - start;
        if (!ok) state.SkipWithError(managerTurn ? "a manager read failed" : "a bare read failed");
      }
    }
    const auto perRoundMs = [](Clock::duration d) {
      return std::chrono::duration<double, std::milli>(d).count() / kRounds;
    };
    state.counters["bare_ms"] = perRoundMs(bare);
    state.counters["ours_ms"] = perRoundMs(ours);
  }
}
BENCHMARK(ImageReads)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  const int result = benchsupport::runAndSummarize(argc, argv, [](const benchsupport::Runs& runs) {
    const auto run = runs.find("ImageReads/iterations:1/real_time");
    if (run == runs.end() || !run->second.counters.count("ours_ms")) return;
    const double ours = run->second.counters.at("ours_ms");
    const double bare = run->second.counters.at("bare_ms");
    benchsupport::figure("device manager async image reads of 256 devices", ours, "ms");
    benchsupport::figure("bare DeviceApi image reads of 256 devices", bare, "ms");
    benchsupport::ratio("device manager async image reads", ours, bare);
  });
  setup().manager.stop();
  return result;
}
