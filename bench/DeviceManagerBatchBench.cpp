// A batch of 256 image-settings reads through the device manager where 16 devices never answer,
// beside the 240 healthy reads alone through the manager and one after another. With the
// manager's pool the silent devices hold only their own workers: the batch should end within
// the silent devices' deadline plus the healthy reads' own time shared by the pool. Both write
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
constexpr int kSilentEvery = 16;  // every 16th device is silent: 16 of 256
constexpr int kSilent = kDevices / kSilentEvery;
constexpr int kRounds = 3;
constexpr int kChannel = 1;
constexpr int kSilentDeadlineMs = 1000;  // the request deadline that ends a silent device's read
constexpr auto kRoundLimit = std::chrono::seconds(120);

bool isSilent(int index) { return index % kSilentEvery == kSilentEvery - 1; }

struct Setup {
  DeviceSimulator sim;
  std::vector<std::shared_ptr<SimDevice>> devices;
  std::vector<std::shared_ptr<SimDevice>> healthy;
  zyr::DeviceManager manager;
  HttpOptions options;
  QTemporaryDir logDir;
  bool ok = true;

  Setup() {
    if (logDir.isValid()) GetLogInstance()->setLogFolder(logDir.path().toStdString());
    options.requestDeadlineMs = kSilentDeadlineMs;
    manager.setHttpOptions(options);
    manager.setRequestWorkers(zyr::DeviceManager::kDefaultRequestWorkers);
    for (int i = 0; i < kDevices && ok; ++i) {
      auto device = simbench::addListedDevice(sim, manager, i, "127.78.0.2");
      ok = device != nullptr;
      if (!ok) break;
      if (isSilent(i)) {
        SimFaults faults;
        faults.silent = true;
        device->setFaults(faults);
      } else {
        healthy.push_back(device);
      }
      devices.push_back(device);
    }
  }
};

Setup& setup() {
  static Setup instance;
  return instance;
}

// The reads of these devices through the manager, all queued at once; true when every healthy
// one answered 200 and every silent one failed.
bool managerBatch(Setup& s, const std::vector<std::shared_ptr<SimDevice>>& devices) {
  std::mutex mutex;
  std::condition_variable done;
  std::size_t replies = 0;
  bool ok = true;
  for (const auto& device : devices) {
    const bool silent = device->faults().silent;
    const int queued = s.manager.getImageConfigAsync(
        device->mac(), "admin", device->password(),
        [&, silent](const std::string&, int status, const XmlDocPtr& reply) {
          benchmark::DoNotOptimize(reply);
          {
            std::lock_guard guard(mutex);
            ++replies;
            ok = (silent ? status != 200 : status == 200) && ok;
          }
          done.notify_one();
        },
        kChannel);
    if (queued != 0) return false;
  }
  std::unique_lock lock(mutex);
  return done.wait_for(lock, kRoundLimit, [&] { return replies == devices.size(); }) && ok;
}

bool serialHealthy(Setup& s) {
  bool ok = true;
  for (const auto& device : s.healthy) {
    auto api = DeviceApi::create(device->mac(), device->address(), device->httpPort());
    api->setUser("admin").setPassword(device->password()).setHttpOptions(s.options);
    CMarkupSTL reply;
    ok = api->getImageConfigEx(kChannel, reply) == 200 && ok;
    benchmark::DoNotOptimize(reply);
  }
  return ok;
}

double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

void BatchWithSilentDevices(benchmark::State& state) {
  Setup& s = setup();
  if (!s.ok || s.devices.size() != static_cast<std::size_t>(kDevices)) {
    state.SkipWithError("simulator did not start");
    return;
  }
  // One warm-up: connections, caches and the workers.
  if (!managerBatch(s, s.healthy) || !serialHealthy(s)) {
    state.SkipWithError("a warm-up read failed");
    return;
  }
  for (auto _ : state) {
    Clock::duration batch{}, healthy{}, serial{};
    for (int round = 0; round < kRounds; ++round) {
      auto start = Clock::now();
      if (!managerBatch(s, s.devices)) state.SkipWithError("a batch read went wrong");
      batch += Clock::now() - start;
      start = Clock::now();
      if (!managerBatch(s, s.healthy)) state.SkipWithError("a healthy read failed");
      healthy += Clock::now() - start;
      start = Clock::now();
      if (!serialHealthy(s)) state.SkipWithError("a serial read failed");
      serial += Clock::now() - start;
    }
    state.counters["batch_ms"] = ms(batch) / kRounds;
    state.counters["healthy_ms"] = ms(healthy) / kRounds;
    state.counters["serial_ms"] = ms(serial) / kRounds;
  }
}
BENCHMARK(BatchWithSilentDevices)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  const int result = benchsupport::runAndSummarize(argc, argv, [](const benchsupport::Runs& runs) {
    const auto run = runs.find("BatchWithSilentDevices/iterations:1/real_time");
    if (run == runs.end() || !run->second.counters.count("batch_ms")) return;
    const double batch = run->second.counters.at("batch_ms");
    const double healthy = run->second.counters.at("healthy_ms");
    const double serial = run->second.counters.at("serial_ms");
    const double pool = zyr::DeviceManager::kDefaultRequestWorkers;
    // What the batch may take: the silent devices' deadline, and the healthy reads' own time
    // shared by the pool's workers. Goal: a ratio of at most 1.2.
    const double allowed = kSilentDeadlineMs + serial / pool;
    benchsupport::figure("batch of 256 image reads with 16 silent devices", batch, "ms");
    benchsupport::figure("240 healthy image reads alone through the manager", healthy, "ms");
    benchsupport::figure("240 healthy image reads one after another", serial, "ms");
    benchsupport::figure("silent device deadline", kSilentDeadlineMs, "ms");
    benchsupport::figure("pool size", pool, "workers");
    benchsupport::figure("allowed batch time (deadline + serial time / pool size)", allowed, "ms");
    benchsupport::ratio("batch with 16 silent devices over deadline plus shared healthy time", batch, allowed);
    benchsupport::ratio("batch with 16 silent devices over healthy reads alone", batch, healthy);
  });
  setup().manager.stop();
  return result;
}
