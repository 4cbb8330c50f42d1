// The firmware tab of the real window against simulated devices, and which ticked devices the
// firmware and network batches take: by type, batch kind, firmware version and activation. Then
// the firmware batch's refusals (mixed types, kernel on recorders, no file, an unreadable file,
// nobody eligible) and 32 upgrades at once with their progress on the rows.
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTabWidget>
#include <map>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "LogCapture.h"
#include "MovantaWindowFixture.h"
#include "UpgradeTestSupport.h"
#include "app/batches/FirmwareUpgradeBatch.h"
#include "app/batches/NetworkConfigBatch.h"
#include "pages/DeviceNetConfigDlg.h"
#include "pages/DeviceUpgradePage.h"
#include "preview/session/CDeviceManager.h"
#include "widgets/buttons/ZYRButton.h"
#include "widgets/dialogs/CMessageDlg.h"

namespace {

using windowtest::error;
using windowtest::kBatchPassword;
using windowtest::MovantaWindowTest;
using windowtest::processUntil;
using windowtest::text;
namespace dc = devicecolumns;

// What a batch does with one ticked device.
enum class Outcome { Sent, NotActivated, LeftOut };

struct DeviceRow {
  const char* name;
  const char* series;
  const char* version;
  bool activated;
  Outcome firmware;
  Outcome network;
};

// Firmware before "5.1." takes settings without activation; recorders and foreign cameras have
// no network batch; the firmware batch takes recorders too.
const std::vector<DeviceRow> kDevices = {
    {"OldCameraNotActivated", "ZYR-IPC", "5.0.9", false, Outcome::Sent, Outcome::Sent},
    {"NewCameraNotActivated", "ZYR-IPC", "5.1.0", false, Outcome::NotActivated, Outcome::NotActivated},
    {"NewCameraActivated", "ZYR-IPC", "5.1.0", true, Outcome::Sent, Outcome::Sent},
    {"VeryOldCameraNotActivated", "ZYR-IPC", "4.2.0", false, Outcome::Sent, Outcome::Sent},
    {"RecorderActivated", "ZYR-NVR", "5.2.0", true, Outcome::Sent, Outcome::LeftOut},
    {"RecorderNotActivated", "ZYR-NVR", "5.2.0", false, Outcome::NotActivated, Outcome::LeftOut},
    {"ForeignCamera", "ONVIF", "5.2.0", true, Outcome::LeftOut, Outcome::LeftOut},
};

class MovantaFirmwareTabTest : public MovantaWindowTest {
 protected:
  void TearDown() override {
    UpgradeManager::instance().stop();
    MovantaWindowTest::TearDown();
  }
  void startConfigured(const std::vector<SimDeviceConfig>& configs) {
    writeBatchProfile();
    for (std::size_t i = 0; i < configs.size(); ++i) {
      SimDeviceConfig c = configs[i];
      c.address = DeviceSimulator::loopbackAddress(static_cast<int>(i));
      c.mac = DeviceSimulator::macAddress(static_cast<int>(i));
      c.name = "DEV-" + std::to_string(i + 1);
      c.httpPort = 0;
      std::string error;
      auto device = simulator_.addDevice(c, &error);
      ASSERT_NE(device, nullptr) << error;
      devices_.push_back(device);
    }
    startDiscovery();
    UpgradeManager::instance().setSettings(upgradetest::quickSettings());
    openWindow(configs.size(), 30000);
  }
  void startCameras(int count) {
    startConfigured(std::vector<SimDeviceConfig>(static_cast<std::size_t>(count)));
    for (const auto& device : devices_) {
      SimUpgrade upgrade = device->upgrade();
      upgrade.keepFirmware = false;  // a digest is enough
      device->setUpgrade(upgrade);
    }
  }
  void tickOnly(const std::set<std::size_t>& devices) {
    for (std::size_t i = 0; i < devices_.size(); ++i) tick(i, devices.count(i) != 0);
  }
  DeviceUpgradePage* page() const { return window_->upgradePage(); }
  void choose(const QString& path, int type = DeviceUpgradePage::kSoftware) {
    page()->findChild<QLineEdit*>("editFile")->setText(path);
    page()->findChild<QComboBox*>("cbType")->setCurrentIndex(type);
  }
  void pressUpgrade() { clickOnPage(page(), "btnUpgrade"); }
  QString writePackage() {
    const QString path = dir_.filePath("firmware.bin");
    testsupport::writeFile(path.toStdString(), upgradetest::makePackage({}));
    return path;
  }
  bool waitUntilIdle(int limitMs = 60000) const {
    return processUntil([&] { return !window_->isBusy() && !UpgradeManager::instance().isUpgrading(); }, limitMs);
  }
};

TEST_F(MovantaFirmwareTabTest, EachBatchTakesTheDevicesItMayChange) {
  if (const std::string why = testsupport::privateNetworkProblem(); !why.empty()) GTEST_SKIP() << why;
  testsupport::HangGuard guard("batch eligibility", std::chrono::seconds(240));
  std::vector<SimDeviceConfig> configs;
  for (const DeviceRow& d : kDevices) {
    SimDeviceConfig c;
    c.series = d.series;
    c.softwareVersion = d.version;
    c.activated = d.activated;
    configs.push_back(c);
  }
  startConfigured(configs);
  const QString package = writePackage();
  const auto shows = [&](std::size_t i, Outcome outcome, const char* sentText) {
    switch (outcome) {
      case Outcome::Sent:
        return resultOf(i) == text(sentText);
      case Outcome::NotActivated:
        return resultOf(i) == text("IDCS_DEVICE_NOT_ACTIVATED");
      case Outcome::LeftOut:
        return resultOf(i).isEmpty();
    }
    return false;
  };

  // Firmware, one type at a time: the batch takes one type only.
  for (const std::set<std::size_t>& group : {std::set<std::size_t>{0, 1, 2, 3}, std::set<std::size_t>{4, 5}}) {
    tickOnly(group);
    choose(package);
    pressUpgrade();
    EXPECT_TRUE(messages_.isEmpty()) << messages_.join('\n').toStdString();
    for (std::size_t i : group) {
      // Read before the event loop runs again, while queued rows still show that they wait.
      EXPECT_TRUE(shows(i, kDevices[i].firmware, "IDCS_UPDATE_READY"))
          << kDevices[i].name << ": " << resultOf(i).toStdString();
      EXPECT_EQ(UpgradeManager::instance().hasTask(devices_[i]->mac()), kDevices[i].firmware == Outcome::Sent)
          << kDevices[i].name;
    }
    UpgradeManager::instance().stop();
    ASSERT_TRUE(waitUntilIdle());
  }
  tickOnly({6});
  pressUpgrade();
  EXPECT_EQ(messages_, QStringList{error("IDCS_NOT_SUPPORT")});
  EXPECT_FALSE(window_->isBusy());
  messages_.clear();

  // Network, every device at once: the recorders and the foreign camera stay out.
  tickOnly({0, 1, 2, 3, 4, 5, 6});
  window_->tabWidget()->setCurrentIndex(1);
  clickOnPage(window_->netConfigPage(), "autoRadio");
  clickOnPage(window_->netConfigPage(), "btnSet");
  EXPECT_TRUE(messages_.isEmpty()) << messages_.join('\n').toStdString();
  for (std::size_t i = 0; i < kDevices.size(); ++i)
    EXPECT_TRUE(shows(i, kDevices[i].network, "IDCS_SETTING")) << kDevices[i].name << ": " << resultOf(i).toStdString();
  ASSERT_TRUE(processUntil([&] { return !window_->networkBatch().isRunning(); }, 60000));
  for (std::size_t i = 0; i < kDevices.size(); ++i) {
    EXPECT_EQ(!devices_[i]->requests("SETIP").empty(), kDevices[i].network == Outcome::Sent) << kDevices[i].name;
    if (kDevices[i].network == Outcome::Sent) {
      EXPECT_EQ(resultOf(i), text("IDCS_SUCCESS_SET")) << kDevices[i].name;
    }
  }

  // A network batch that can take none of the ticked devices says so and does not hold the window.
  messages_.clear();
  tickOnly({1, 4, 6});
  clickOnPage(window_->netConfigPage(), "btnSet");
  EXPECT_EQ(messages_, QStringList{error("IDCS_NO_DEVICE_TO_SET")});
  EXPECT_FALSE(window_->networkBatch().isRunning());
  EXPECT_FALSE(window_->isBusy());
}

TEST_F(MovantaFirmwareTabTest, RefusesMixedTypesKernelOnRecordersAndFilesItCannotUse) {
  if (const std::string why = testsupport::privateNetworkProblem(); !why.empty()) GTEST_SKIP() << why;
  testsupport::HangGuard guard("firmware refusals", std::chrono::seconds(120));
  std::vector<SimDeviceConfig> configs(3);
  configs[1].series = "ZYR-NVR";
  configs[2].softwareVersion = "5.1.0";
  configs[2].activated = false;
  startConfigured(configs);
  const QString package = writePackage();
  const struct {
    const char* name;
    std::set<std::size_t> ticked;
    QString file;
    int type;
    const char* message;
  } rows[] = {
      {"NothingTicked", {}, package, DeviceUpgradePage::kSoftware, "IDCS_CHOOSE_DEVICE"},
      {"MixedTypes", {0, 1}, package, DeviceUpgradePage::kSoftware, "IDCS_CHOOSE_NOT_SAME"},
      {"KernelOnARecorder", {1}, package, DeviceUpgradePage::kKernel, "IDCS_NOT_SUPPORT_KERNEL"},
      {"NoFile", {0}, QString(), DeviceUpgradePage::kSoftware, "IDCS_CHOOSE_FILE"},
      {"UnreadableFile", {0}, dir_.filePath("missing.bin"), DeviceUpgradePage::kSoftware, "IDCS_UPDATE_FILE_ERROR"},
      {"NobodyEligible", {2}, package, DeviceUpgradePage::kSoftware, "IDCS_NO_DEVICE_TO_UPDATE"},
  };
  for (const auto& r : rows) {
    messages_.clear();
    tickOnly(r.ticked);
    choose(r.file, r.type);
    pressUpgrade();
    EXPECT_EQ(messages_, QStringList{error(r.message)}) << r.name;
    EXPECT_FALSE(window_->isBusy()) << r.name;
    EXPECT_FALSE(UpgradeManager::instance().isUpgrading()) << r.name;
    EXPECT_TRUE(page()->isEnabled()) << r.name;
    EXPECT_EQ(UpgradeManager::instance().taskCount(), 0u) << r.name;
    for (std::size_t i : r.ticked) {
      if (std::string(r.name) == "NobodyEligible")
        EXPECT_EQ(resultOf(i), text("IDCS_DEVICE_NOT_ACTIVATED"));
      else
        EXPECT_TRUE(resultOf(i).isEmpty()) << r.name << ": " << resultOf(i).toStdString();
    }
  }
  // A kernel upgrade of cameras and a software upgrade of the recorder pass the checks.
  for (const auto& [ticked, type] : {std::pair{std::set<std::size_t>{0}, int(DeviceUpgradePage::kKernel)},
                                     std::pair{std::set<std::size_t>{1}, int(DeviceUpgradePage::kSoftware)}}) {
    messages_.clear();
    tickOnly(ticked);
    choose(package, type);
    pressUpgrade();
    EXPECT_TRUE(messages_.isEmpty()) << messages_.join('\n').toStdString();
    EXPECT_EQ(resultOf(*ticked.begin()), text("IDCS_UPDATE_READY"));
    UpgradeManager::instance().stop();
    ASSERT_TRUE(waitUntilIdle());
  }
}

TEST_F(MovantaFirmwareTabTest, ThirtyTwoDevicesUpgradeAtOnceWithTheirProgressOnTheRows) {
  if (const std::string why = testsupport::privateNetworkProblem(); !why.empty()) GTEST_SKIP() << why;
  testsupport::HangGuard guard("32 upgrades", std::chrono::seconds(280));
  constexpr int kCount = 32;
  startCameras(kCount);
  ASSERT_EQ(window_->tabIndexOf(page()), 0);
  std::set<std::size_t> all;
  for (std::size_t i = 0; i < kCount; ++i) all.insert(i);
  tickOnly(all);
  const QString package = writePackage();
  choose(package);
  const testsupport::LogCapture log;
  pressUpgrade();
  EXPECT_TRUE(messages_.isEmpty()) << messages_.join('\n').toStdString();
  EXPECT_TRUE(window_->isBusy());
  EXPECT_FALSE(page()->isEnabled());

  // Every row shows its percent at some point, then its result.
  const QString progress = text("IDCS_UPDATE_PROGRESS").section(QLatin1Char('%'), 0, 0);
  std::vector<bool> sawProgress(kCount, false);
  const auto done = [&] {
    bool all_done = true;
    for (std::size_t i = 0; i < kCount; ++i) {
      const QString shown = resultOf(i);
      if (shown.startsWith(progress)) sawProgress[i] = true;
      all_done = all_done && shown == text("IDCS_SUCCESS_UPDATE");
    }
    return all_done;
  };
  ASSERT_TRUE(processUntil(done, 240000));
  ASSERT_TRUE(waitUntilIdle());
  EXPECT_TRUE(page()->isEnabled());
  for (std::size_t i = 0; i < kCount; ++i) {
    EXPECT_TRUE(sawProgress[i]) << i;
    EXPECT_EQ(row(i)->data(dc::kStatus, Qt::UserRole).toString(), QLatin1String(kResultSuccessIcon)) << i;
    const SimUpgradeRecord record = devices_[i]->upgradeRecord();
    EXPECT_EQ(record.blocks, 100) << i;
    EXPECT_TRUE(record.inOrder) << i;
    EXPECT_GT(devices_[i]->softwareVersion(), std::string("5.2.0.1")) << i;
  }
  EXPECT_FALSE(log.contains(kBatchPassword)) << "no password in the log";
  savePicture("upgrade-tab-en");
}

// A camera whose password is not the window's gets the login failure on its row and keeps its
// firmware, whatever kind the package is; the camera beside it with the right password upgrades.
TEST_F(MovantaFirmwareTabTest, AnotherPasswordEndsInTheLoginFailureAndTheVersionStays) {
  if (const std::string why = testsupport::privateNetworkProblem(); !why.empty()) GTEST_SKIP() << why;
  testsupport::HangGuard guard("login failure", std::chrono::seconds(120));
  std::vector<SimDeviceConfig> configs(2);
  configs[1].password = "Another-Pass-2";
  startConfigured(configs);
  tickOnly({0, 1});
  const QString path = dir_.filePath("new-format.bin");
  upgradetest::PackageRecipe recipe;
  recipe.kind = upgradetest::Kind::NewFormat;
  recipe.trailer = upgradetest::Trailer::None;
  testsupport::writeFile(path.toStdString(), upgradetest::makePackage(recipe));
  choose(path);
  const testsupport::LogCapture log;
  pressUpgrade();
  ASSERT_TRUE(processUntil([&] { return resultOf(0) == text("IDCS_SUCCESS_UPDATE"); }, 60000))
      << resultOf(0).toStdString();
  ASSERT_TRUE(processUntil([&] { return resultOf(1) == text("IDCS_USERPWD_ERROR"); }, 60000))
      << resultOf(1).toStdString();
  ASSERT_TRUE(waitUntilIdle());
  EXPECT_GT(devices_[0]->softwareVersion(), std::string("5.2.0.1"));
  EXPECT_EQ(devices_[1]->softwareVersion(), "5.2.0.1");
  EXPECT_EQ(devices_[1]->upgradeRecord().blocks, 0);
  EXPECT_EQ(row(1)->data(dc::kStatus, Qt::UserRole).toString(), QLatin1String(kResultFailIcon));
  EXPECT_FALSE(log.contains(kBatchPassword)) << "no password in the log";
}

// The threads on which the session manager told of a stopped preview.
class StopThreads : public CObserver<MOVANTA::CFG_BLOCK_DATA> {
 public:
  void Update(MOVANTA::CFG_BLOCK_DATA data, CObservable<MOVANTA::CFG_BLOCK_DATA>*) override {
    if (data.kind != MOVANTA::kCfgPreviewStopped) return;
    std::lock_guard lock(mutex_);
    threads_.push_back(std::this_thread::get_id());
  }
  std::vector<std::thread::id> threads() const {
    std::lock_guard lock(mutex_);
    return threads_;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<std::thread::id> threads_;
};

// The upgrade stops the preview through the preview worker, never on the GUI thread, so a start
// still queued there is dropped instead of running during the upgrade.
TEST_F(MovantaFirmwareTabTest, TheUpgradeStopsThePreviewOnThePreviewWorker) {
  if (const std::string why = testsupport::privateNetworkProblem(); !why.empty()) GTEST_SKIP() << why;
  testsupport::HangGuard guard("upgrade stops the preview", std::chrono::seconds(120));
  startCameras(1);
  tickOnly({0});
  choose(writePackage());
  StopThreads stops;
  CDeviceManager::GetInstance()->Attach(&stops);
  pressUpgrade();
  EXPECT_TRUE(messages_.isEmpty()) << messages_.join('\n').toStdString();
  const bool stopped = processUntil([&] { return !stops.threads().empty(); }, 10000);
  ASSERT_TRUE(waitUntilIdle());
  CDeviceManager::GetInstance()->Detach(&stops);
  ASSERT_TRUE(stopped);
  for (const std::thread::id thread : stops.threads()) EXPECT_NE(thread, std::this_thread::get_id());
}

// The window does not close while an upgrade runs and says why in a box that does not hold the
// GUI thread; every row keeps its own state meanwhile, the box goes when the upgrade ends, and a
// close then goes through.
TEST_F(MovantaFirmwareTabTest, TheCloseIsRefusedWhileAnUpgradeRunsAndGoesThroughAfterIt) {
  if (const std::string why = testsupport::privateNetworkProblem(); !why.empty()) GTEST_SKIP() << why;
  testsupport::HangGuard guard("close during an upgrade", std::chrono::seconds(120));
  startCameras(2);
  // The cameras stop acknowledging halfway; the upgrade waits for them until they leave.
  UpgradeSettings settings = upgradetest::quickSettings();
  settings.progressMs = 60000;
  UpgradeManager::instance().setSettings(settings);
  for (const auto& device : devices_) {
    SimUpgrade upgrade = device->upgrade();
    upgrade.silentFromBlock = 50;
    device->setUpgrade(upgrade);
  }
  tickOnly({0, 1});
  choose(writePackage());
  pressUpgrade();
  const QString progress = text("IDCS_UPDATE_PROGRESS").section(QLatin1Char('%'), 0, 0);
  ASSERT_TRUE(
      processUntil([&] { return resultOf(0).startsWith(progress) && resultOf(1).startsWith(progress); }, 30000));
  ASSERT_TRUE(UpgradeManager::instance().isUpgrading());

  const auto refusals = [&] {
    int shown = 0;
    for (const CMessageDlg* box : window_->findChildren<CMessageDlg*>())
      if (box->isVisible()) ++shown;
    return shown;
  };
  window_->close();
  EXPECT_TRUE(window_->isVisible()) << "the close is refused";
  EXPECT_TRUE(window_->firmwareBatch().showsCloseRefusal());
  ASSERT_EQ(refusals(), 1);
  QStringList shownLines;
  for (const QLabel* label : window_->findChildren<CMessageDlg*>().front()->findChildren<QLabel*>())
    if (label->isVisible() && !label->text().isEmpty()) shownLines << label->text();
  for (const QString& line : CMessageDlg::wrapLines(text("IDCS_UPDATING")))
    EXPECT_TRUE(shownLines.contains(line)) << line.toStdString() << " in " << shownLines.join('|').toStdString();
  window_->close();
  EXPECT_EQ(refusals(), 1) << "a second close raises the same box";
  for (std::size_t i : {0u, 1u}) EXPECT_NE(resultOf(i), text("IDCS_UPDATING")) << "the row keeps its own state";

  // The cameras leave: their links are lost and the upgrades end, each row with its own state.
  for (const auto& device : devices_) simulator_.removeDevice(device->mac());
  QStringList seen;
  ASSERT_TRUE(processUntil(
      [&] {
        for (std::size_t i : {0u, 1u}) seen << resultOf(i);
        return !UpgradeManager::instance().isUpgrading() && !window_->isBusy();
      },
      60000));
  EXPECT_FALSE(seen.contains(text("IDCS_UPDATING"))) << "no row reads the close refusal";
  for (std::size_t i : {0u, 1u}) {
    EXPECT_NE(resultOf(i), text("IDCS_SUCCESS_UPDATE")) << i;
    EXPECT_EQ(row(i)->data(dc::kStatus, Qt::UserRole).toString(), QLatin1String(kResultFailIcon)) << i;
  }
  EXPECT_TRUE(processUntil([&] { return !window_->firmwareBatch().showsCloseRefusal(); }, 5000))
      << "the box goes with its reason";
  EXPECT_EQ(refusals(), 0);
  window_->close();
  EXPECT_FALSE(window_->isVisible()) << "nothing runs: the close goes through";
}

}  // namespace
