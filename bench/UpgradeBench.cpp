// 8, 32 and 64 firmware upgrades of a 32 MiB package to simulated cameras on loopback (at most
// 32 at once: 64 run in two waves), with the program's log threshold: the time until every
// device confirmed its last block and until every upgrade ended, CPU time and peak memory,
// beside a bare client that hands the simulator the same blocks in the same exchanges, as many
// at once (the time the simulator alone needs to take the bytes in); then, at each size, the
// time from a stop to every pool worker ended while the running upgrades wait for their
// devices. Rounds alternate so that machine load falls on both.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>

#include <QTemporaryDir>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "BenchSupport.h"
#include "DeviceSimulator.h"
#include "SimFramedCodec.h"
#include "device/framed/CNetDVSDevice.h"
#include "device/upgrade/UpgradeManager.h"
#include "device/upgrade/UpgradePackage.h"
#include "log/LogObject.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kDeviceCounts[] = {8, 32, 64};
constexpr int kMaxDevices = 64;
constexpr int kAtOnce = static_cast<int>(UpgradeManager::kMaxParallelUpgrades);
constexpr std::size_t kPackageBytes = 32u << 20;
constexpr std::uint32_t kProductType = 0x3240;
constexpr int kRounds = 11;
constexpr std::size_t kTrailer = UpgradePackageTrailer::kSoftwareSize;

double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

double processCpuMs() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
         (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
}

// The kernel forgets the peak resident size, so that the next VmHWM is this round's own.
void resetPeakMemory() { std::ofstream("/proc/self/clear_refs") << "5"; }

double peakMemoryMiB() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmHWM:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
  return 0;
}

std::string makePackage() {
  std::string bytes(kPackageBytes - kTrailer, '\0');
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>((i * 131 + i / 4093) & 0xFF);
  bytes[0] = 0x42;  // a plain package
  using SimFramedCodec::word;
  return bytes + word(UpgradePackageTrailer::kHeadFlag) + word(1) + word(kProductType) + std::string(52, 'T');
}

zyr::DeviceInfoPtr recordOf(const SimDevice& device) {
  auto info = std::make_shared<zyr::DeviceInfo>(device.mac());
  info->ip = device.address();
  info->dataPort = device.dataPort();
  info->productModel = device.config().model;
  info->softwareVer = device.softwareVersion();
  info->build = device.softwareBuild();
  info->activated = 1;
  return info;
}

// Counts the devices that confirmed their last block and the upgrades that ended.
class Tally : public UpgradeListener {
 public:
  void reset(int expected) {
    std::lock_guard<std::mutex> lock(mutex_);
    expected_ = expected;
    done_ = finished_ = failed_ = 0;
    percent_.clear();
  }
  void onUpgradeProgress(const std::string& mac, int percent) override {
    std::lock_guard<std::mutex> lock(mutex_);
    int& seen = percent_[mac];
    seen = std::max(seen, percent);
    if (percent == 100 && ++done_ == expected_) doneAt_ = Clock::now();
  }
  void onUpgradeFinished(const std::string&, int status) override {
    std::lock_guard<std::mutex> lock(mutex_);
    if (status != 0) ++failed_;
    if (++finished_ == expected_) finishedAt_ = Clock::now();
  }
  // Devices that reported at least this percent.
  int atLeast(int percent) const {
    std::lock_guard<std::mutex> lock(mutex_);
    return static_cast<int>(
        std::count_if(percent_.begin(), percent_.end(), [percent](const auto& p) { return p.second >= percent; }));
  }
  int done() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return done_;
  }
  int finished() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return finished_;
  }
  int failed() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return failed_;
  }
  Clock::time_point doneAt() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return doneAt_;
  }
  Clock::time_point finishedAt() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return finishedAt_;
  }

 private:
  mutable std::mutex mutex_;
  std::map<std::string, int> percent_;
  int expected_ = 0;
  int done_ = 0;
  int finished_ = 0;
  int failed_ = 0;
  Clock::time_point doneAt_;
  Clock::time_point finishedAt_;
};

bool waitUntil(const std::function<bool()>& condition, std::chrono::seconds limit) {
  const auto end = Clock::now() + limit;
  while (!condition()) {
    if (Clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

bool readAll(int fd, char* out, std::size_t size) {
  for (std::size_t got = 0; got < size;) {
    const ssize_t n = ::recv(fd, out + got, size - got, 0);
    if (n <= 0) return false;
    got += static_cast<std::size_t>(n);
  }
  return true;
}

// One device fed by a bare socket: the greeting, then each block message as one framed
// message straight from the package, and its acknowledgement.
bool bareUpgrade(const SimDevice& device, const std::string& package) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in target{};
  target.sin_family = AF_INET;
  target.sin_port = htons(device.dataPort());
  inet_pton(AF_INET, device.address().c_str(), &target.sin_addr);
  // Each block ends in a short segment: without TCP_NODELAY it would wait for the peer's
  // acknowledgement of the segments before it.
  const int one = 1;
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&target), sizeof target) == 0;
  char greeting[64];
  ok = ok && readAll(fd, greeting, sizeof greeting);
  const UpgradeBlocks blocks({reinterpret_cast<const std::uint8_t*>(package.data()), package.size() - kTrailer});
  for (int n = 1; ok && n <= UpgradeBlocks::kCount; ++n) {
    const auto block = blocks.block(n);
    std::uint8_t head[8 + 16 + 4];
    std::memcpy(head, "1111", 4);
    netStore32(head + 4, static_cast<std::uint32_t>(16 + 4 + block.size()));
    CMD_HEADER header;
    header.command = CMD_REQUEST_UPGRADE_DATA;
    header.dataLength = static_cast<std::uint32_t>(4 + block.size());
    header.encode(head + 8);
    netStore32(head + 24, static_cast<std::uint32_t>(n));
    iovec parts[2] = {{head, sizeof head}, {const_cast<std::uint8_t*>(block.data()), block.size()}};
    msghdr message{};
    message.msg_iov = parts;
    message.msg_iovlen = 2;
    std::size_t left = sizeof head + block.size();
    while (ok && left > 0) {
      const ssize_t sent = ::sendmsg(fd, &message, MSG_NOSIGNAL);
      if (sent <= 0) {
        ok = false;
        break;
      }
      left -= static_cast<std::size_t>(sent);
      std::size_t skip = static_cast<std::size_t>(sent);
      while (skip > 0 && message.msg_iovlen > 0) {
        const std::size_t take = std::min(skip, message.msg_iov->iov_len);
        message.msg_iov->iov_base = static_cast<char*>(message.msg_iov->iov_base) + take;
        message.msg_iov->iov_len -= take;
        skip -= take;
        if (message.msg_iov->iov_len == 0) {
          ++message.msg_iov;
          --message.msg_iovlen;
        }
      }
    }
    // The acknowledgement: link header, command header, the percent.
    char reply[8 + 16 + 4];
    ok = ok && readAll(fd, reply, sizeof reply) &&
         netLoad32(reinterpret_cast<std::uint8_t*>(reply) + 8) == CMD_REPLY_UPGRADE_PERCENT &&
         netLoad32(reinterpret_cast<std::uint8_t*>(reply) + 24) == static_cast<std::uint32_t>(n);
  }
  ::close(fd);
  return ok;
}

struct Bench {
  UpgradeManager& manager;
  Tally& tally;
  const std::vector<std::shared_ptr<SimDevice>>& all;
  UpgradePackagePtr package;

  std::vector<std::shared_ptr<SimDevice>> first(int count) const { return {all.begin(), all.begin() + count}; }

  void waitOnline(const std::vector<std::shared_ptr<SimDevice>>& devices) const {
    waitUntil([&] { return std::all_of(devices.begin(), devices.end(), [](const auto& d) { return d->online(); }); },
              std::chrono::seconds(10));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
  }

  // As many bare clients at once as the program runs upgrades; true when all succeeded.
  bool bare(const std::vector<std::shared_ptr<SimDevice>>& devices) const {
    std::atomic<std::size_t> next{0};
    std::atomic<int> ok{0};
    std::vector<std::thread> clients;
    for (int c = 0; c < std::min<int>(kAtOnce, static_cast<int>(devices.size())); ++c)
      clients.emplace_back([&] {
        for (std::size_t i = next++; i < devices.size(); i = next++) ok += bareUpgrade(*devices[i], *package) ? 1 : 0;
      });
    for (auto& t : clients) t.join();
    return ok == static_cast<int>(devices.size());
  }

  void addTasks(const std::vector<std::shared_ptr<SimDevice>>& devices) const {
    for (const auto& device : devices) manager.addTask(recordOf(*device), "admin", SimDeviceConfig().password, 0, 0);
  }

  // Stops while the running upgrades wait for their devices to confirm block 50; -1 when they
  // did not get there or a worker outlived the stop.
  double stopTime(const std::vector<std::shared_ptr<SimDevice>>& devices) const {
    for (const auto& device : devices) {
      SimUpgrade u = device->upgrade();
      u.silentFromBlock = 50;
      device->setUpgrade(u);
    }
    tally.reset(static_cast<int>(devices.size()));
    addTasks(devices);
    manager.start();
    double stopMs = -1;
    const int running = std::min<int>(kAtOnce, static_cast<int>(devices.size()));
    if (waitUntil([&] { return tally.atLeast(49) >= running; }, std::chrono::seconds(60))) {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      const auto start = Clock::now();
      manager.stop();
      stopMs = ms(Clock::now() - start);
      if (manager.workerCount() != 0) stopMs = -1;
    }
    manager.stopAndWait();
    for (const auto& device : devices) {
      SimUpgrade u = device->upgrade();
      u.silentFromBlock = 0;
      device->setUpgrade(u);
    }
    return stopMs;
  }
};

}  // namespace

int main() {
  GetLogInstance()->setThreshold(1);  // the program's own: every block and its digest are logged
  QTemporaryDir dir;
  const std::string path = dir.path().toStdString() + "/firmware.bin";
  {
    const std::string package = makePackage();
    std::ofstream(path, std::ios::binary).write(package.data(), static_cast<std::streamsize>(package.size()));
  }
  DeviceSimulator simulator;
  std::vector<std::shared_ptr<SimDevice>> devices;
  for (int i = 0; i < kMaxDevices; ++i) {
    SimDeviceConfig c;
    c.address = DeviceSimulator::loopbackAddress(i, "127.0.91.2");
    c.mac = DeviceSimulator::macAddress(i);
    auto device = simulator.addDevice(c);
    if (!device) {
      std::printf("upgrade bench: device %d did not start\n", i);
      return 1;
    }
    SimUpgrade u;
    u.keepFirmware = false;  // only a digest: 64 copies would dwarf the program's own memory
    u.rebootDownMs = 50;
    device->setUpgrade(u);
    devices.push_back(device);
  }

  UpgradeManager manager;
  UpgradeSettings settings;  // the program's defaults, except the restart waits of a quick device
  settings.offlineAfterMs = 20;
  settings.probeMs = 50;
  manager.setSettings(settings);
  Tally tally;
  manager.addListener(&tally);
  // The search in small: a device back from its restart reaches the upgrade with its new record.
  simulator.setPresenceListener([&manager](const std::shared_ptr<SimDevice>& device, bool online) {
    if (!online) return;
    manager.updateDeviceInfo(recordOf(*device));
    manager.notifyDeviceOnline(device->mac());
  });
  if (manager.setPackageFile(QString::fromStdString(path).toStdWString()) != 0) return 1;
  Bench bench{manager, tally, devices, manager.package()};
  benchsupport::printLoad("before");

  const double mib = static_cast<double>(kPackageBytes) / (1 << 20);
  for (int count : kDeviceCounts) {
    const auto chosen = bench.first(count);
    std::vector<double> oursDone, oursFinished, oursCpu, oursPeak, bareDone, bareCpu, barePeak;
    int failures = 0;
    for (int round = 0; round < kRounds; ++round) {
      const auto runBare = [&] {
        resetPeakMemory();
        const double cpu = processCpuMs();
        const auto start = Clock::now();
        if (!bench.bare(chosen)) ++failures;
        bareDone.push_back(ms(Clock::now() - start));
        bareCpu.push_back(processCpuMs() - cpu);
        barePeak.push_back(peakMemoryMiB());
        // Every device restarts after its last block; let them come back.
        bench.waitOnline(chosen);
      };
      const auto runOurs = [&] {
        tally.reset(count);
        resetPeakMemory();
        bench.addTasks(chosen);
        const double cpu = processCpuMs();
        const auto start = Clock::now();
        manager.start();
        if (!waitUntil([&] { return tally.finished() == count; }, std::chrono::seconds(240))) ++failures;
        oursCpu.push_back(processCpuMs() - cpu);
        oursPeak.push_back(peakMemoryMiB());
        if (tally.done() == count) oursDone.push_back(ms(tally.doneAt() - start));
        if (tally.finished() == count) oursFinished.push_back(ms(tally.finishedAt() - start));
        failures += tally.failed();
        bench.waitOnline(chosen);
      };
      benchsupport::alternate(round, runBare, runOurs);
    }
    const double stopMs = bench.stopTime(chosen);
    bench.waitOnline(chosen);

    using benchsupport::median;
    const std::string name = "upgrade " + std::to_string(count) + "x32MiB";
    const std::string bareName = "bare client " + std::to_string(count) + "x32MiB";
    benchsupport::figure(name + " all blocks confirmed", median(oursDone), "ms");
    benchsupport::figure(name + " all upgrades ended", median(oursFinished), "ms");
    benchsupport::figure(name + " cpu", median(oursCpu), "ms");
    benchsupport::figure(name + " peak memory", median(oursPeak), "MiB");
    benchsupport::figure(name + " throughput", count * mib / (median(oursDone) / 1e3), "MiB/s");
    benchsupport::figure(bareName + " all blocks confirmed", median(bareDone), "ms");
    benchsupport::figure(bareName + " cpu", median(bareCpu), "ms");
    benchsupport::figure(bareName + " peak memory", median(barePeak), "MiB");
    benchsupport::figure(name + " rounds failed", failures, "count");
    benchsupport::figure(name + " stop to every worker ended", stopMs, "ms");
    if (oursDone.size() == static_cast<std::size_t>(kRounds))
      benchsupport::ratio(name + " all blocks confirmed", median(oursDone), median(bareDone));
    else
      benchsupport::ratio(name + " all blocks confirmed (upgrades failed)", 0, 1);
    // The goal of a stop is one second.
    benchsupport::ratio(name + " stop to every worker ended", stopMs, 1000.0);
  }
  manager.stopAndWait();
  simulator.setPresenceListener(nullptr);
  simulator.stop();
  benchsupport::printLoad("after");
  return 0;
}
