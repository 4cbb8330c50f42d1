// Upgrades whose devices restart and are found again by the real search, inside a private
// network namespace: the search events reach the upgrade manager the way the main window
// forwards them (a found or changed device refreshes the task's record, a found one also wakes
// the restart wait, a gone one is passed on).
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "FramedTestSupport.h"
#include "HangGuard.h"
#include "SearchTestSupport.h"
#include "UpgradeTestSupport.h"
#include "device/manager/DeviceManager.h"
#include "device/search/CDrelixManage.h"
#include "platform/search/DrelixSearch.h"

namespace {

using namespace upgradetest;
using namespace std::chrono_literals;

// What the main window does with search events for the upgrade.
class UpgradeSearchForwarder : public CObserver<SEARCH_INFO> {
 public:
  UpgradeSearchForwarder(CDrelixManage& search, UpgradeManager& manager) : search_(search), manager_(manager) {}
  void Update(SEARCH_INFO info, CObservable<SEARCH_INFO>*) override {
    if (!info.device) return;
    const std::string mac = info.device->key;
    if (info.type == SEARCH_INFO::kRemoved) {
      manager_.notifyDeviceOffline(mac);
      return;
    }
    if (info.type != SEARCH_INFO::kFound && info.type != SEARCH_INFO::kChanged) return;
    if (const DeviceSearchRecordPtr record = search_.FindDevice(mac)) {
      auto device = std::make_shared<zyr::DeviceInfo>();
      ConvertSearchInfoToDeviceInfo(*record, *device);
      manager_.updateDeviceInfo(device);
    }
    if (info.type == SEARCH_INFO::kFound) manager_.notifyDeviceOnline(mac);
  }

 private:
  CDrelixManage& search_;
  UpgradeManager& manager_;
};

class UpgradeSearchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const std::string why = testsupport::privateNetworkProblem(); !why.empty()) GTEST_SKIP() << why;
    framedtest::useQuickSettings();
    ASSERT_TRUE(dir_.isValid());
    const SimDiscoveryConfig discovery = testsupport::testDiscovery();
    testsupport::useSearchProfile(dir_, discovery);
    device_ = testsupport::addSimDevices(simulator_, 1)[0];
    std::string error;
    ASSERT_TRUE(simulator_.startDiscovery(discovery, &error)) << error;
    zyr::DeviceManager::instance().clearDevices();
    search_ = std::make_unique<CDrelixManage>();
    forwarder_ = std::make_unique<UpgradeSearchForwarder>(*search_, manager_);
    search_->Attach(forwarder_.get());
    ASSERT_EQ(search_->Initial(), kDrelixOk);
    search_->StartAutoSearch(1);
    ASSERT_TRUE(testsupport::waitFor([&] { return search_->FindDevice(device_->mac()) != nullptr; }, 10s));
    UpgradeSettings s = quickSettings();
    s.rebootMs = 20000;
    manager_.setSettings(s);
    manager_.addListener(&listener_);
  }
  void TearDown() override {
    manager_.stopAndWait();
    if (search_) {
      search_->Quit();
      search_->Detach(forwarder_.get());
    }
    simulator_.stop();
  }

  // The batch as the main window starts it: the record comes from search.
  void upgrade(int type, const std::string& package) {
    const std::string path = dir_.path().toStdString() + "/package.bin";
    testsupport::writeFile(path, package);
    ASSERT_EQ(manager_.setPackageFile(QString::fromStdString(path).toStdWString()), 0);
    const auto record = search_->FindDeviceInfo(device_->mac());
    ASSERT_TRUE(record);
    EXPECT_EQ(record->softwareVer, device_->softwareVersion());
    ASSERT_TRUE(manager_.addTask(record, "admin", device_->password(), type, 0));
    manager_.start();
    ASSERT_TRUE(listener_.waitFinished(device_->mac(), 40s));
  }

  QTemporaryDir dir_;
  DeviceSimulator simulator_;
  std::shared_ptr<SimDevice> device_;
  UpgradeManager manager_;
  RecordingListener listener_;
  std::unique_ptr<CDrelixManage> search_;
  std::unique_ptr<UpgradeSearchForwarder> forwarder_;
};

TEST_F(UpgradeSearchTest, FoundAgainWithTheNewVersion) {
  testsupport::HangGuard guard("new version", 60s);
  SimUpgrade u;
  u.rebootDownMs = 3000;  // long enough for the search to call it gone
  device_->setUpgrade(u);
  upgrade(kUpgradeSoftware, makePackage({}));
  EXPECT_EQ(listener_.finished(device_->mac()), kUpgradeSuccess);
  EXPECT_EQ(search_->FindDeviceInfo(device_->mac())->softwareVer, "5.2.0.2");
}

TEST_F(UpgradeSearchTest, FoundAgainWithTheOldVersion) {
  testsupport::HangGuard guard("old version", 60s);
  SimUpgrade u;
  u.rebootDownMs = 3000;
  u.newVersion = false;
  device_->setUpgrade(u);
  upgrade(kUpgradeSoftware, makePackage({}));
  EXPECT_EQ(listener_.finished(device_->mac()), kUpgradeTimeout);
}

TEST_F(UpgradeSearchTest, AnotherKindOfPackageNeedsOnlyTheReturn) {
  testsupport::HangGuard guard("type 1", 60s);
  SimUpgrade u;
  u.rebootDownMs = 3000;
  u.newVersion = false;
  device_->setUpgrade(u);
  PackageRecipe recipe;
  recipe.trailer = Trailer::Other;
  recipe.contentKind = 2;
  upgrade(kUpgradeType1, makePackage(recipe));
  EXPECT_EQ(listener_.finished(device_->mac()), kUpgradeSuccess);
}

}  // namespace
