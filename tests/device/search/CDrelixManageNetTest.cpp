// The search wrapper over the search library and simulated devices, inside a private network
// namespace: the way the main window uses it.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <condition_variable>
#include <thread>

#include "HangGuard.h"
#include "SearchTestSupport.h"
#include "device/manager/DeviceManager.h"
#include "device/manager/WebPageOpener.h"
#include "device/search/CDrelixManage.h"
#include "platform/search/DrelixSearch.h"

namespace {

struct Observer : CObserver<SEARCH_INFO> {
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<SEARCH_INFO> events;
  void Update(SEARCH_INFO info, CObservable<SEARCH_INFO>*) override {
    {
      std::lock_guard guard(mutex);
      events.push_back(info);
    }
    changed.notify_all();
  }
  template <typename Predicate>
  bool waitFor(Predicate predicate, std::chrono::milliseconds limit = std::chrono::seconds(5)) {
    std::unique_lock lock(mutex);
    return changed.wait_for(lock, limit, [&] {
      for (const SEARCH_INFO& e : events)
        if (predicate(e)) return true;
      return false;
    });
  }
  std::size_t count(int type) {
    std::lock_guard guard(mutex);
    std::size_t n = 0;
    for (const SEARCH_INFO& e : events) n += e.type == type;
    return n;
  }
  void clear() {
    std::lock_guard guard(mutex);
    events.clear();
  }
};

class CDrelixManageNetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const std::string why = testsupport::privateNetworkProblem(); !why.empty()) GTEST_SKIP() << why;
    ASSERT_TRUE(dir_.isValid());
    const SimDiscoveryConfig discovery = testsupport::testDiscovery();
    testsupport::useSearchProfile(dir_, discovery);
    devices_ = testsupport::addSimDevices(simulator_, 3);
    std::string error;
    ASSERT_TRUE(simulator_.startDiscovery(discovery, &error)) << error;
    zyr::DeviceManager::instance().clearDevices();
    manage_ = std::make_unique<CDrelixManage>();
    manage_->Attach(&observer_);
    ASSERT_EQ(manage_->Initial(), kDrelixOk);
  }
  void TearDown() override {
    if (manage_) {
      // Stop the library's thread first, then detach: nothing walks the list afterwards.
      manage_->Quit();
      manage_->Detach(&observer_);
    }
    simulator_.stop();
  }

  QTemporaryDir dir_;
  DeviceSimulator simulator_;
  std::vector<std::shared_ptr<SimDevice>> devices_;
  std::unique_ptr<CDrelixManage> manage_;
  Observer observer_;
};

TEST_F(CDrelixManageNetTest, NetworkChangeIsAnnouncedAndSeenAsAChange) {
  testsupport::HangGuard guard("network change", std::chrono::seconds(30));
  manage_->SearchManual();
  ASSERT_TRUE(observer_.waitFor([](const SEARCH_INFO& e) { return e.type == SEARCH_INFO::kPassEnd; }));
  EXPECT_EQ(observer_.count(SEARCH_INFO::kFound), 3u);
  EXPECT_EQ(zyr::DeviceManager::instance().deviceCount(), 3u);
  // Later events count only with automatic search on (or within a manual window).
  manage_->StartAutoSearch(2);

  const std::string mac = devices_[0]->mac();
  std::string lower = mac;
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  EXPECT_EQ(manage_->SetDeviceConfig(lower, "192.168.7.20", "255.255.255.0", "192.168.7.1", "wrong", false),
            kDrelixWrongPassword);
  EXPECT_EQ(manage_->SetDeviceConfig(lower, "192.168.7.255", "255.255.255.0", "192.168.7.1", "Sim-Pass-1", false),
            CDrelixManage::kIpBroadcast);
  observer_.clear();
  EXPECT_EQ(manage_->SetDeviceConfig(lower, "192.168.7.20", "255.255.255.0", "192.168.7.1", "Sim-Pass-1", false),
            kDrelixOk);
  ASSERT_TRUE(observer_.waitFor([&](const SEARCH_INFO& e) {
    return e.type == SEARCH_INFO::kChanged && e.device && std::string(e.device->ip) == "192.168.7.20";
  }));
  const auto record = manage_->FindDevice(mac);
  ASSERT_TRUE(record);
  EXPECT_STREQ(record->route, "192.168.7.1");
  EXPECT_EQ(zyr::DeviceManager::instance().findDevice(mac)->ip, "192.168.7.20");

  observer_.clear();
  EXPECT_EQ(manage_->SetDeviceConfig(mac, "192.168.7.20", "255.255.255.0", "192.168.7.1", "Sim-Pass-1", true),
            kDrelixOk);
  ASSERT_TRUE(observer_.waitFor([](const SEARCH_INFO& e) { return e.device && e.device->dhcpSwitch == 1; }));

  observer_.clear();
  EXPECT_EQ(manage_->RestoreDefault(mac), kDrelixOk);
  ASSERT_TRUE(observer_.waitFor([&](const SEARCH_INFO& e) {
    return e.type == SEARCH_INFO::kChanged && e.device && e.device->ip == devices_[0]->address();
  }));
}

TEST_F(CDrelixManageNetTest, GoneDevicesLeaveBothListsAndQuitEndsTheEvents) {
  testsupport::HangGuard guard("gone", std::chrono::seconds(30));
  manage_->StartAutoSearch(1);
  ASSERT_TRUE(observer_.waitFor([](const SEARCH_INFO& e) { return e.type == SEARCH_INFO::kPassEnd; }));
  EXPECT_EQ(manage_->DeviceCount(), 3u);
  const std::string mac = devices_[1]->mac();
  simulator_.removeDevice(mac);
  ASSERT_TRUE(observer_.waitFor(
      [&](const SEARCH_INFO& e) { return e.type == SEARCH_INFO::kRemoved && e.device && e.device->key == mac; },
      std::chrono::seconds(8)));
  EXPECT_FALSE(manage_->FindDevice(mac));
  EXPECT_FALSE(zyr::DeviceManager::instance().findDevice(mac));
  EXPECT_EQ(manage_->DeviceCount(), 2u);

  ASSERT_EQ(manage_->Quit(), kDrelixOk);
  const std::size_t atQuit = [&] {
    std::lock_guard lock(observer_.mutex);
    return observer_.events.size();
  }();
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  std::lock_guard lock(observer_.mutex);
  EXPECT_EQ(observer_.events.size(), atQuit);
}

// The GUI thread's forms: each reports on a worker, a device's requests in call order; the
// shut-down stops the library and the twins, after which observers may detach.
TEST_F(CDrelixManageNetTest, AsynchronousTwinsReportOnAWorkerAndShutdownEndsThem) {
  testsupport::HangGuard guard("twins", std::chrono::seconds(40));
  manage_->SearchManual();
  ASSERT_TRUE(observer_.waitFor([](const SEARCH_INFO& e) { return e.type == SEARCH_INFO::kPassEnd; }));
  const std::string mac = devices_[1]->mac();
  std::mutex mutex;
  std::condition_variable changed;
  struct Result {
    bool fromDevice;
    int value;
    std::thread::id thread;
  };
  std::vector<Result> results;
  const auto record = [&](bool fromDevice, int value) {
    {
      std::lock_guard lock(mutex);
      results.push_back({fromDevice, value, std::this_thread::get_id()});
    }
    changed.notify_all();
  };
  const auto byMac = [&](const std::string& from, int result) {
    EXPECT_EQ(from, mac);
    record(true, result);
  };
  std::vector<std::string> opened;
  zyr::setWebPageOpener([&](const QUrl& url) {
    std::lock_guard lock(mutex);
    opened.push_back(url.toString().toStdString());
    return true;
  });
  ASSERT_TRUE(
      manage_->SetDeviceConfigAsync(mac, "192.168.7.30", "255.255.255.0", "192.168.7.1", "wrong", false, byMac));
  ASSERT_TRUE(
      manage_->SetDeviceConfigAsync(mac, "192.168.7.30", "255.255.255.0", "192.168.7.1", "Sim-Pass-1", false, byMac));
  ASSERT_TRUE(manage_->RestoreDefaultAsync(mac, byMac));
  ASSERT_TRUE(manage_->OpenBrowserByIpAsync(devices_[0]->address(), "", 0, 8080, 0,
                                            [&](bool ok) { record(false, ok ? 1 : 0); }));
  ASSERT_FALSE(manage_->RestoreDefaultAsync(mac, nullptr));
  {
    std::unique_lock lock(mutex);
    ASSERT_TRUE(changed.wait_for(lock, std::chrono::seconds(20), [&] { return results.size() == 4; }));
  }
  std::vector<int> deviceResults;
  std::vector<int> pageResults;
  for (const Result& r : results) {
    EXPECT_NE(r.thread, std::this_thread::get_id());
    (r.fromDevice ? deviceResults : pageResults).push_back(r.value);
  }
  EXPECT_EQ(deviceResults, (std::vector<int>{kDrelixWrongPassword, kDrelixOk, kDrelixOk}));
  EXPECT_EQ(pageResults, (std::vector<int>{1}));
  EXPECT_EQ(devices_[1]->network().ip, devices_[1]->address()) << "restored after the change";
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0], "http://" + devices_[0]->address() + ":8080");
  zyr::setWebPageOpener(nullptr);

  EXPECT_EQ(manage_->Shutdown(), kDrelixOk);
  EXPECT_EQ(DRELIX_SEARCH_Manual(), kDrelixNotInitialised) << "the library is stopped";
  EXPECT_FALSE(manage_->RestoreDefaultAsync(mac, byMac)) << "no twin after the shut-down";
  manage_->Detach(&observer_);
}

}  // namespace
