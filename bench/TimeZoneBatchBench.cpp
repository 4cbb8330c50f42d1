// A time-zone batch of 1000 simulated cameras: the zone page builds each device's body and the
// batch hands every device's call to the window's bounded pool, beside the same requests (bodies
// built beforehand) run bare on a plain pool of the same size. Prints the time of both, the
// batch's peak of threads at work and of threads in the process, against the pool size.
// Goal: the calls never run on more threads than the pool has, and the batch takes at most
// 1.2 times the bare requests.
#include <QApplication>
#include <QTemporaryDir>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "BenchSupport.h"
#include "DeviceSimulator.h"
#include "SimSessionOperations.h"
#include "app/batches/SessionWorkPool.h"
#include "app/batches/ZoneConfigBatch.h"
#include "app/model/UpdateInfo.h"
#include "core/threads/ThreadPool.h"
#include "pages/DeviceZoneDlg.h"
#include "log/LogObject.h"
#include "preview/session/CDeviceManager.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kDevices = 1000;
constexpr unsigned kPoolThreads = SessionWorkPool::kDefaultThreads;
constexpr auto kRoundLimit = std::chrono::seconds(300);

// The threads of this process now.
int processThreads() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("Threads:", 0) == 0) return std::stoi(line.substr(8));
  return 0;
}

// Waits for the session manager's setting results and counts the successful ones.
class ResultCounter : public CObserver<MOVANTA::CFG_BLOCK_DATA> {
 public:
  void Update(MOVANTA::CFG_BLOCK_DATA data, CObservable<MOVANTA::CFG_BLOCK_DATA>*) override {
    if (data.kind != MOVANTA::kCfgFramedSetting) return;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      ++results_;
      successes_ += data.value == SimSessionOperations::kSettingSet;
    }
    done_.notify_all();
  }
  void reset() {
    std::lock_guard<std::mutex> lock(mutex_);
    results_ = successes_ = 0;
  }
  // True when every result came, all of them successes.
  bool waitFor(int count) {
    std::unique_lock<std::mutex> lock(mutex_);
    return done_.wait_for(lock, kRoundLimit, [&] { return results_ >= count; }) && successes_ == count;
  }

 private:
  std::mutex mutex_;
  std::condition_variable done_;
  int results_ = 0;
  int successes_ = 0;
};

// Samples the process's threads while a round runs.
class ThreadSampler {
 public:
  ThreadSampler()
      : thread_([this] {
          while (!stop_.load()) {
            const int now = processThreads();
            int seen = peak_.load();
            while (now > seen && !peak_.compare_exchange_weak(seen, now)) {
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
          }
        }) {}
  ~ThreadSampler() { finish(); }
  int finish() {
    stop_.store(true);
    if (thread_.joinable()) thread_.join();
    return peak_.load();
  }

 private:
  std::atomic<bool> stop_{false};
  std::atomic<int> peak_{0};
  std::thread thread_;
};

struct Setup {
  DeviceSimulator sim;
  std::vector<std::shared_ptr<SimDevice>> devices;
  std::vector<_update_Info> entries;
  std::shared_ptr<SimSessionOperations> operations;
  ResultCounter counter;
  QTemporaryDir logDir;
  bool ok = true;

  Setup() {
    if (logDir.isValid()) GetLogInstance()->setLogFolder(logDir.path().toStdString());
    freshOperations();
    CDeviceManager::GetInstance()->Attach(&counter);
    for (int i = 0; i < kDevices && ok; ++i) {
      SimDeviceConfig config;
      config.mac = DeviceSimulator::macAddress(i);
      config.address = DeviceSimulator::loopbackAddress(i, "127.79.0.2");
      config.auth = SimAuth::Basic;
      auto device = sim.addDevice(config);
      ok = device != nullptr;
      if (!ok) break;
      _update_Info entry;
      copyField(entry.mac, QByteArray::fromStdString(device->mac()));
      copyField(entry.ip, QByteArray::fromStdString(device->address()));
      copyField(entry.connectIp, QByteArray::fromStdString(device->address()));
      entry.httpPort = device->httpPort();
      entry.dataPort = device->dataPort();
      entry.user = "admin";
      entry.password.assign(device->password());
      entry.activated = 1;
      entries.push_back(entry);
      devices.push_back(std::move(device));
    }
  }
  // A new stand-in for the session manager's calls, so that each round counts its own threads.
  void freshOperations() {
    HttpOptions options;
    options.connectTimeoutMs = 2000;
    options.receiveTimeoutMs = 5000;
    operations = std::make_shared<SimSessionOperations>(options);
    CDeviceManager::GetInstance()->setOperations(operations);
  }
  ~Setup() {
    CDeviceManager::GetInstance()->Detach(&counter);
    CDeviceManager::GetInstance()->setOperations(nullptr);
  }
};

Setup& setup() {
  static Setup instance;
  return instance;
}

struct Round {
  double ms = 0;
  int peakProcessThreads = 0;
  int peakCalls = 0;
  std::size_t callThreads = 0;
  bool ok = false;
};

double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// The batch as the window runs it: a body from the page for each device, each call on the pool.
Round batchRound(Setup& s, DeviceZoneDlg& page) {
  s.freshOperations();
  s.counter.reset();
  Round round;
  const int before = processThreads();
  ThreadSampler sampler;
  const auto start = Clock::now();
  {
    SessionWorkPool pool(kPoolThreads);
    ZoneConfigBatch batch(pool, page);
    for (const _update_Info& entry : s.entries) batch.send(entry);
    round.ok = s.counter.waitFor(kDevices);
    round.ms = ms(Clock::now() - start);
    round.peakCalls = pool.peakRunning();
  }
  round.peakProcessThreads = sampler.finish() - before;
  round.callThreads = s.operations->threadCount();
  return round;
}

// The same requests, bodies built beforehand, run bare on a plain pool of the same size.
Round bareRound(Setup& s, const std::string& body) {
  s.freshOperations();
  s.counter.reset();
  std::vector<MOVANTA::DEVICE_LOGIN_INFO> infos;
  for (const _update_Info& entry : s.entries) {
    MOVANTA::DEVICE_LOGIN_INFO info;
    info.mac = entry.mac;
    info.ip = entry.ip;
    info.ip2 = entry.connectIp;
    info.httpPort = entry.httpPort;
    info.dataPort = entry.dataPort;
    info.user = entry.user;
    info.password = entry.password;
    info.body = body;
    infos.push_back(std::move(info));
  }
  Round round;
  const int before = processThreads();
  ThreadSampler sampler;
  const auto start = Clock::now();
  {
    zyr::ThreadPool pool(0, kPoolThreads, SessionWorkPool::kIdleTimeoutMs, true);
    for (MOVANTA::DEVICE_LOGIN_INFO& info : infos)
      pool.addTask(
          [info = std::move(info)]() mutable { CDeviceManager::GetInstance()->SetDateAndTime(std::move(info)); });
    round.ok = s.counter.waitFor(kDevices);
    round.ms = ms(Clock::now() - start);
    pool.stop();
  }
  round.peakProcessThreads = sampler.finish() - before;
  round.callThreads = s.operations->threadCount();
  return round;
}

void ZoneBatch(benchmark::State& state) {
  Setup& s = setup();
  if (!s.ok || s.devices.size() != static_cast<std::size_t>(kDevices)) {
    state.SkipWithError("simulator did not start");
    return;
  }
  DeviceZoneDlg page;
  const std::string body = page.buildConfigXml();
  // One warm-up of each: connections, caches, allocator.
  if (!bareRound(s, body).ok || !batchRound(s, page).ok) {
    state.SkipWithError("a warm-up request failed");
    return;
  }
  for (auto _ : state) {
    const Round bare = bareRound(s, body);
    const Round batch = batchRound(s, page);
    if (!bare.ok || !batch.ok) state.SkipWithError("a request failed");
    state.counters["batch_ms"] = batch.ms;
    state.counters["bare_ms"] = bare.ms;
    state.counters["batch_peak_calls"] = batch.peakCalls;
    state.counters["batch_call_threads"] = static_cast<double>(batch.callThreads);
    state.counters["batch_peak_new_threads"] = batch.peakProcessThreads;
    state.counters["bare_peak_new_threads"] = bare.peakProcessThreads;
    state.counters["bare_call_threads"] = static_cast<double>(bare.callThreads);
  }
}
BENCHMARK(ZoneBatch)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  return benchsupport::runAndSummarize(argc, argv, [](const benchsupport::Runs& runs) {
    const auto run = runs.find("ZoneBatch/iterations:1/real_time");
    if (run == runs.end() || !run->second.counters.count("batch_ms")) return;
    const auto& c = run->second.counters;
    benchsupport::figure("time-zone batch of 1000 devices", c.at("batch_ms"), "ms");
    benchsupport::figure("the same 1000 requests bare on the pool", c.at("bare_ms"), "ms");
    benchsupport::figure("pool size", kPoolThreads, "threads");
    benchsupport::figure("batch peak calls at once", c.at("batch_peak_calls"), "calls");
    benchsupport::figure("batch threads that ran calls", c.at("batch_call_threads"), "threads");
    benchsupport::figure("batch peak threads added to the process", c.at("batch_peak_new_threads"), "threads");
    benchsupport::figure("bare peak threads added to the process", c.at("bare_peak_new_threads"), "threads");
    benchsupport::figure("bare threads that ran calls", c.at("bare_call_threads"), "threads");
    benchsupport::ratio("batch threads over pool size", c.at("batch_call_threads"), kPoolThreads);
    benchsupport::ratio("batch time over bare requests", c.at("batch_ms"), c.at("bare_ms"));
  });
}
