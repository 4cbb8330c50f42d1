// The upgrade manager against the simulator: the task list and its duplicates, the listeners,
// the package of each batch, devices that share a second address, and stopping.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <atomic>
#include <thread>

#include "FramedTestSupport.h"
#include "HangGuard.h"
#include "SimTestSupport.h"
#include "UpgradeTestSupport.h"
#include "device/upgrade/UpgradeManager.h"

namespace {

using namespace upgradetest;
using namespace std::chrono_literals;

constexpr const char* kDeadAddress = "127.0.0.254";

std::string lowerCase(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

class UpgradeManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    framedtest::useQuickSettings();
    ASSERT_TRUE(dir_.isValid());
    manager_.setSettings(quickSettings());
    manager_.addListener(&listener_);
  }
  void TearDown() override { manager_.stopAndWait(); }

  std::shared_ptr<SimDevice> addDevice(int index, const std::function<void(SimUpgrade&)>& adjust = {}) {
    std::string error;
    auto device = sim_.addDevice(simtest::deviceConfig(index), &error);
    EXPECT_TRUE(device) << error;
    if (!device) return device;
    SimUpgrade u;
    u.keepFirmware = false;
    u.rebootDownMs = 300;
    if (adjust) adjust(u);
    device->setUpgrade(u);
    return device;
  }
  // Writes a package file and makes it the held one.
  void usePackage(const std::string& bytes, const std::string& name = "firmware.bin") {
    const std::string path = dir_.path().toStdString() + "/" + name;
    testsupport::writeFile(path, bytes);
    ASSERT_EQ(manager_.setPackageFile(QString::fromStdString(path).toStdWString()), 0);
  }
  bool add(const zyr::DeviceInfoPtr& record, int type = 0) {
    return manager_.addTask(record, "admin", SimDeviceConfig().password, type, 0);
  }

  QTemporaryDir dir_;
  DeviceSimulator sim_;
  UpgradeManager manager_;
  RecordingListener listener_;
};

TEST_F(UpgradeManagerTest, OneTaskPerDeviceWhateverTheCaseOfItsMac) {
  auto first = std::make_shared<zyr::DeviceInfo>("00:16:5E:00:10:01");
  first->ip = "127.0.0.2";
  auto second = std::make_shared<zyr::DeviceInfo>(lowerCase(first->mac));
  second->ip = "127.0.0.3";
  EXPECT_FALSE(add(nullptr));
  EXPECT_FALSE(add(std::make_shared<zyr::DeviceInfo>()));
  EXPECT_TRUE(add(first));
  EXPECT_TRUE(add(second));
  EXPECT_EQ(manager_.taskCount(), 1u);
  ASSERT_TRUE(manager_.findTask(first->mac));
  EXPECT_EQ(manager_.findTask(first->mac)->deviceInfo(), second);
  EXPECT_TRUE(manager_.hasTask(lowerCase(first->mac)));

  auto other = std::make_shared<zyr::DeviceInfo>("00:16:5E:00:10:02");
  add(other);
  auto update = std::make_shared<zyr::DeviceInfo>(other->mac);
  update->softwareVer = "9.9";
  manager_.updateDeviceInfo(update);
  EXPECT_EQ(manager_.findTask(other->mac)->deviceInfo(), update);

  std::vector<std::string> seen;
  EXPECT_FALSE(manager_.forEachTask(nullptr));
  EXPECT_TRUE(manager_.forEachTask([&](const UpgradeTaskPtr& task) {
    seen.push_back(task->mac());
    return false;  // stops after the first
  }));
  ASSERT_EQ(seen.size(), 1u);

  const UpgradeTaskPtr taken = manager_.takeTask(other->mac);
  ASSERT_TRUE(taken);
  EXPECT_TRUE(taken->isCancelled());
  EXPECT_FALSE(manager_.hasTask(other->mac));
  EXPECT_FALSE(manager_.takeTask(other->mac));
  // Nothing runs before start.
  EXPECT_FALSE(manager_.isUpgrading());
  EXPECT_EQ(listener_.count("start"), 0u);
}

TEST_F(UpgradeManagerTest, ListenersHearAttemptsProgressAndResultsOnce) {
  testsupport::HangGuard guard("listeners", 30s);
  const auto device = addDevice(0);
  // In its result call a task is already off the list; a listener may leave from its call,
  // and the listeners after it still hear the result.
  struct Probe : UpgradeListener {
    UpgradeManager* manager = nullptr;
    std::atomic<int> listedAtEnd{-1};
    std::atomic<int> upgradingAtEnd{-1};
    void onUpgradeFinished(const std::string& mac, int) override {
      listedAtEnd = manager->hasTask(mac) ? 1 : 0;
      upgradingAtEnd = manager->isUpgrading() ? 1 : 0;
      manager->removeListener(this);
    }
  } probe;
  probe.manager = &manager_;
  manager_.addListener(&probe);
  RecordingListener second;
  manager_.addListener(&second);
  manager_.addListener(&second);
  manager_.addListener(nullptr);
  PresenceFeed feed(sim_, manager_);
  usePackage(makePackage({}));
  ASSERT_TRUE(add(recordOf(*device)));
  manager_.start();
  ASSERT_TRUE(second.waitFinished(device->mac()));
  EXPECT_EQ(second.finished(device->mac()), kUpgradeSuccess);
  EXPECT_EQ(second.count("finished"), 1u);
  EXPECT_EQ(second.count("attempt"), 1u);
  EXPECT_EQ(second.maxProgress(device->mac()), 100);
  // Start and status changes stay with the manager.
  EXPECT_EQ(second.count("start"), 0u);
  EXPECT_EQ(second.count("status"), 0u);
  EXPECT_EQ(listener_.count("finished"), 1u);
  EXPECT_EQ(probe.listedAtEnd.load(), 0);
  EXPECT_EQ(probe.upgradingAtEnd.load(), 0);
  EXPECT_FALSE(manager_.isUpgrading());
  EXPECT_EQ(manager_.taskCount(), 0u);

  manager_.removeListener(&second);
  manager_.removeListener(&probe);
  ASSERT_TRUE(add(recordOf(*device)));
  ASSERT_TRUE(listener_.waitFinished(device->mac()) &&
              testsupport::waitFor([&] { return listener_.count("finished") == 2; }));
  EXPECT_EQ(second.count("finished"), 1u);
}

TEST_F(UpgradeManagerTest, IsUpgradingWhileThePoolRunsAndATaskIsListed) {
  testsupport::HangGuard guard("upgrading", 30s);
  const auto device = addDevice(0, [](SimUpgrade& u) { u.rebootDownMs = 800; });
  PresenceFeed feed(sim_, manager_);
  usePackage(makePackage({}));
  EXPECT_FALSE(manager_.isUpgrading());
  manager_.start();
  EXPECT_FALSE(manager_.isUpgrading());  // running, but nothing listed
  manager_.stop();
  ASSERT_TRUE(add(recordOf(*device)));
  EXPECT_FALSE(manager_.isUpgrading());  // listed, but stopped
  manager_.start();
  EXPECT_TRUE(manager_.isUpgrading());
  ASSERT_TRUE(listener_.waitFinished(device->mac()));
  EXPECT_EQ(listener_.finished(device->mac()), kUpgradeSuccess);
  EXPECT_FALSE(manager_.isUpgrading());
}

TEST_F(UpgradeManagerTest, AnUnreadablePackageLeavesTheHeldOne) {
  usePackage("first package");
  const UpgradePackagePtr held = manager_.package();
  ASSERT_TRUE(held);
  EXPECT_EQ(*held, "first package");
  EXPECT_EQ(manager_.setPackageFile(L"/nonexistent/firmware.bin"), kUpgradeInvalidPackage);
  EXPECT_EQ(manager_.setPackageFile(QString::fromStdString(dir_.path().toStdString()).toStdWString()),
            kUpgradeInvalidPackage);  // a folder
  EXPECT_EQ(manager_.package(), held);
  // A wide path with characters beyond ASCII.
  const std::string path = dir_.path().toStdString() + "/固件-ü.bin";
  testsupport::writeFile(path, "second");
  EXPECT_EQ(manager_.setPackageFile(QString::fromStdString(path).toStdWString()), 0);
  EXPECT_EQ(*manager_.package(), "second");
  EXPECT_EQ(*held, "first package");  // shared, never changed
}

// Each task keeps the package of its own batch, also when a second batch is added while the
// first runs.
TEST_F(UpgradeManagerTest, ASecondBatchCarriesItsOwnPackage) {
  testsupport::HangGuard guard("batches", 30s);
  const auto a = addDevice(0, [](SimUpgrade& u) { u.rebootDownMs = 1000; });
  const auto b = addDevice(1);
  PresenceFeed feed(sim_, manager_);
  PackageRecipe one;
  one.payload = 5000;
  PackageRecipe two;
  two.payload = 7000;
  const std::string first = makePackage(one);
  const std::string second = makePackage(two);
  usePackage(first, "one.bin");
  ASSERT_TRUE(add(recordOf(*a)));
  manager_.start();
  ASSERT_TRUE(testsupport::waitFor([&] { return listener_.count("attempt", a->mac()) > 0; }));
  usePackage(second, "two.bin");
  ASSERT_TRUE(add(recordOf(*b)));  // the pool runs: it starts at once
  ASSERT_TRUE(listener_.waitFinished(b->mac()));
  manager_.start();
  ASSERT_TRUE(listener_.waitFinished(a->mac()));
  EXPECT_EQ(listener_.finished(a->mac()), kUpgradeSuccess);
  EXPECT_EQ(listener_.finished(b->mac()), kUpgradeSuccess);
  EXPECT_EQ(a->upgradeRecord().md5, md5Upper(first.substr(0, first.size() - 64)));
  EXPECT_EQ(b->upgradeRecord().md5, md5Upper(second.substr(0, second.size() - 64)));
}

// Two devices report the same second address. The later task waits for the earlier one and
// then upgrades its device through its own first address: no block of it reaches the other
// device.
TEST_F(UpgradeManagerTest, ASharedSecondAddressIsUsedByTheEarlierTaskOnly) {
  testsupport::HangGuard guard("shared ip2", 30s);
  const auto a = addDevice(0, [](SimUpgrade& u) { u.rebootDownMs = 1500; });
  const auto b = addDevice(1);
  UpgradeSettings s = quickSettings();
  s.ip2ChangeMs = 500;
  manager_.setSettings(s);
  PresenceFeed feed(sim_, manager_);
  simtest::LogCapture log;
  usePackage(makePackage({}));
  auto ra = recordOf(*a);
  ra->ip2 = a->address();
  auto rb = recordOf(*b);
  rb->ip2 = a->address();  // the same
  ASSERT_TRUE(add(ra));
  ASSERT_TRUE(add(rb));
  manager_.start();
  ASSERT_TRUE(listener_.waitFinished(a->mac()));
  ASSERT_TRUE(listener_.waitFinished(b->mac()));
  EXPECT_EQ(listener_.finished(a->mac()), kUpgradeSuccess);
  EXPECT_EQ(listener_.finished(b->mac()), kUpgradeSuccess);
  EXPECT_EQ(a->upgradeRecord().sessions, 1);
  EXPECT_EQ(b->upgradeRecord().sessions, 1);
  const std::string text = log.text();
  EXPECT_NE(text.find("no repeat ip2: " + a->address() + ", mac: " + a->mac()), std::string::npos);
  EXPECT_NE(text.find("wait ip2 change timeout, ip2: " + a->address() + ", mac: " + b->mac()), std::string::npos);
  EXPECT_EQ(text.find("wait ip2 change timeout, ip2: " + a->address() + ", mac: " + a->mac()), std::string::npos);
  EXPECT_NE(text.find("currentIp: " + b->address()), std::string::npos);
}

TEST_F(UpgradeManagerTest, TheLaterTaskGoesOnOnceItsSecondAddressChanges) {
  testsupport::HangGuard guard("ip2 change", 30s);
  const auto a = addDevice(0, [](SimUpgrade& u) { u.rebootDownMs = 3000; });
  const auto b = addDevice(1);
  UpgradeSettings s = quickSettings();
  s.ip2ChangeMs = 60000;
  s.rebootMs = 10000;
  manager_.setSettings(s);
  PresenceFeed feed(sim_, manager_);
  simtest::LogCapture log;
  usePackage(makePackage({}));
  auto ra = recordOf(*a);
  ra->ip2 = a->address();
  auto rb = recordOf(*b);
  rb->ip2 = a->address();
  ASSERT_TRUE(add(ra));
  ASSERT_TRUE(add(rb));
  manager_.start();
  ASSERT_TRUE(
      testsupport::waitFor([&] { return log.text().find("wait ip2 change, mac: " + b->mac()) != std::string::npos; }));
  // While the first device's upgrade holds the shared address, the second one stays in its wait:
  // it neither leaves it nor makes an attempt, however far the first one's transfer goes.
  ASSERT_TRUE(testsupport::waitFor([&] { return a->upgradeRecord().lastBlock > 0; }));
  EXPECT_EQ(log.text().find("no repeat ip2: " + a->address() + ", mac: " + b->mac()), std::string::npos);
  EXPECT_EQ(listener_.count("attempt", b->mac()), 0u);
  auto moved = recordOf(*b);
  moved->ip2 = b->address();
  manager_.updateDeviceInfo(moved);
  ASSERT_TRUE(listener_.waitFinished(b->mac()));
  EXPECT_EQ(listener_.finished(b->mac()), kUpgradeSuccess);
  EXPECT_NE(log.text().find("no repeat ip2: " + b->address() + ", mac: " + b->mac()), std::string::npos);
  ASSERT_TRUE(listener_.waitFinished(a->mac()));
  EXPECT_EQ(a->upgradeRecord().sessions, 1);
}

TEST_F(UpgradeManagerTest, UnsetSecondAddressesAreSharedByNobody) {
  testsupport::HangGuard guard("unset ip2", 30s);
  UpgradeSettings s = quickSettings();
  s.ip2ChangeMs = 60000;
  manager_.setSettings(s);
  PresenceFeed feed(sim_, manager_);
  simtest::LogCapture log;
  usePackage(makePackage({}));
  std::vector<std::shared_ptr<SimDevice>> devices;
  for (int i = 0; i < 4; ++i) {
    devices.push_back(addDevice(i));
    auto record = recordOf(*devices.back());
    record->ip2 = i % 2 ? "0.0.0.0" : "";
    ASSERT_TRUE(add(record));
  }
  manager_.start();
  for (const auto& d : devices) {
    ASSERT_TRUE(listener_.waitFinished(d->mac()));
    EXPECT_EQ(listener_.finished(d->mac()), kUpgradeSuccess);
  }
  EXPECT_EQ(log.text().find("wait ip2 change timeout"), std::string::npos);
}

// Whatever each upgrade waits for, a stop ends every worker at once; a new batch runs after it.
// A worker whose device took every block gives the waiting for its restart to another thread
// and takes the next device: with every transfer worker's device restarting slowly, one more
// device still gets all its blocks, and the slow ones then end as upgraded.
TEST_F(UpgradeManagerTest, TheNextDeviceIsSentToWhileTheLastOnesRestart) {
  testsupport::HangGuard guard("restart waits", 60s);
  UpgradeSettings s = quickSettings();
  s.rebootMs = 20000;
  manager_.setSettings(s);
  PresenceFeed feed(sim_, manager_);
  usePackage(makePackage({}));
  constexpr int kSlow = static_cast<int>(UpgradeManager::kMaxParallelUpgrades);
  std::vector<std::shared_ptr<SimDevice>> slow;
  for (int i = 0; i < kSlow; ++i) {
    slow.push_back(addDevice(i, [](SimUpgrade& u) { u.rebootDownMs = 4000; }));
    ASSERT_TRUE(slow.back());
    ASSERT_TRUE(add(recordOf(*slow.back())));
  }
  const auto next = addDevice(kSlow);
  ASSERT_TRUE(next);
  ASSERT_TRUE(add(recordOf(*next)));
  manager_.start();
  ASSERT_TRUE(testsupport::waitFor([&] { return next->upgradeRecord().lastBlock == 100; }, 20s));
  EXPECT_EQ(listener_.count("finished"), 0u) << "the last device got its blocks before any slow one was back";
  ASSERT_TRUE(testsupport::waitFor([&] { return listener_.count("finished") == kSlow + 1u; }, 40s));
  for (const auto& device : slow) EXPECT_EQ(listener_.finished(device->mac()), kUpgradeSuccess) << device->mac();
  EXPECT_EQ(listener_.finished(next->mac()), kUpgradeSuccess);
  EXPECT_FALSE(manager_.isUpgrading());
}

TEST_F(UpgradeManagerTest, StopEndsEveryWaitAndANewBatchRunsAfterIt) {
  testsupport::HangGuard guard("stop", 40s);
  UpgradeSettings s = quickSettings();
  s.progressMs = 600000;
  s.rebootMs = 600000;
  s.retryPauseMs = 600000;
  s.ip2ChangeMs = 600000;
  s.offlineMs = 600000;
  s.offlineAfterMs = 600000;
  manager_.setSettings(s);
  PresenceFeed feed(sim_, manager_);
  usePackage(makePackage({}));
  const auto silent = addDevice(0, [](SimUpgrade& u) { u.silentFromBlock = 10; });
  const auto gone = addDevice(1, [](SimUpgrade& u) { u.comeBack = false; });
  const auto staying = addDevice(2, [](SimUpgrade& u) { u.reboot = false; });
  const auto sharing = addDevice(3);
  auto unreachable = std::make_shared<zyr::DeviceInfo>("00:16:5E:00:30:01");
  unreachable->ip = kDeadAddress;
  auto shared = recordOf(*sharing);
  shared->ip2 = silent->address();
  auto offline = recordOf(*gone);
  ASSERT_TRUE(add(recordOf(*silent)));   // waits for block 10's acknowledgement
  ASSERT_TRUE(add(offline));             // the offline wait ends at once: waits for the restart...
  ASSERT_TRUE(add(recordOf(*staying)));  // ...this one in the offline wait
  ASSERT_TRUE(add(unreachable));         // in the pause between tries
  ASSERT_TRUE(add(shared));              // waits while the first shares its second address
  // The restart wait only begins once the device is seen offline: shorten that for it alone.
  UpgradeSettings quick = s;
  quick.offlineAfterMs = 100;
  manager_.findTask(gone->mac())->setSettings(quick);
  manager_.start();
  ASSERT_TRUE(testsupport::waitFor(
      [&] {
        return silent->upgradeRecord().lastBlock == 10 && gone->upgradeRecord().reboots == 1 &&
               staying->upgradeRecord().lastBlock == 100 && listener_.count("attempt", unreachable->mac) == 1 &&
               manager_.findTask(gone->mac())->status() == kUpgradeWaitingForDevice;
      },
      20s));
  EXPECT_EQ(manager_.workerCount(), 5);
  EXPECT_EQ(listener_.count("finished"), 0u);

  std::atomic<bool> stopped{false};
  std::thread stopper([&] {
    manager_.stop();
    stopped = true;
  });
  EXPECT_TRUE(testsupport::waitFor([&] { return stopped.load(); }, 5s));
  stopper.join();
  EXPECT_EQ(manager_.workerCount(), 0);
  EXPECT_FALSE(manager_.isUpgrading());
  EXPECT_EQ(listener_.count("finished"), 5u);
  for (const auto& call : listener_.calls("finished")) EXPECT_NE(call.a, kUpgradeSuccess) << call.mac;
  EXPECT_EQ(sharing->upgradeRecord().sessions, 0);

  // A new batch: stopped tasks give way to new ones.
  manager_.setSettings(quickSettings());
  ASSERT_TRUE(add(recordOf(*sharing)));
  manager_.start();
  ASSERT_TRUE(testsupport::waitFor([&] { return listener_.count("finished", sharing->mac()) == 2; }, 20s));
  EXPECT_EQ(listener_.finished(sharing->mac()), kUpgradeSuccess);
}

// More tasks than workers: those the pool never started leave the list as cancelled when the
// batch stops, so the manager is idle again and the next batch runs.
TEST_F(UpgradeManagerTest, StopReportsTheTasksThatNeverStartedAndALaterStartWorks) {
  testsupport::HangGuard guard("stop unstarted", 60s);
  UpgradeSettings s = quickSettings();
  s.retryPauseMs = 600000;  // every started task waits in its pause
  manager_.setSettings(s);
  usePackage(makePackage({}));
  constexpr int kTasks = static_cast<int>(UpgradeManager::kMaxParallelUpgrades) + 4;
  for (int i = 0; i < kTasks; ++i) {
    char mac[32];
    std::snprintf(mac, sizeof mac, "00:16:5E:00:40:%02X", i);
    auto record = std::make_shared<zyr::DeviceInfo>(mac);
    // An address of its own that nothing listens on: no upgrade waits for another's address.
    record->ip = DeviceSimulator::loopbackAddress(i, "127.0.9.1");
    ASSERT_TRUE(add(record));
  }
  manager_.start();
  ASSERT_TRUE(
      testsupport::waitFor([&] { return listener_.count("attempt") == UpgradeManager::kMaxParallelUpgrades; }, 20s));
  manager_.stop();
  EXPECT_EQ(listener_.count("finished"), static_cast<std::size_t>(kTasks));
  for (const auto& call : listener_.calls("finished")) EXPECT_NE(call.a, kUpgradeSuccess) << call.mac;
  EXPECT_EQ(manager_.taskCount(), 0u);
  manager_.start();
  EXPECT_FALSE(manager_.isUpgrading()) << "nothing of the stopped batch stays listed";

  manager_.setSettings(quickSettings());
  const auto device = addDevice(0);
  PresenceFeed feed(sim_, manager_);
  ASSERT_TRUE(add(recordOf(*device)));
  EXPECT_TRUE(manager_.isUpgrading());
  ASSERT_TRUE(listener_.waitFinished(device->mac()));
  EXPECT_EQ(listener_.finished(device->mac()), kUpgradeSuccess);
  EXPECT_FALSE(manager_.isUpgrading());
}

}  // namespace
