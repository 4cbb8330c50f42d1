// The network tab of the real window against simulated cameras: an address range over ticked
// devices with a failing login among them, DHCP, the confirmation by the search (also of a
// change the search shows only with its next pass) and the time-out of a change that never shows,
// the refusal of a second batch and the shut-down while the worker runs.
#include <QRadioButton>
#include <QTabWidget>

#include "LogCapture.h"
#include "MovantaWindowFixture.h"
#include "app/batches/NetworkConfigBatch.h"
#include "pages/DeviceNetConfigDlg.h"
#include "widgets/buttons/ZYRButton.h"
#include "widgets/edits/IpAddrEdit.h"

namespace {

using windowtest::kBatchPassword;
using windowtest::MovantaWindowTest;
using windowtest::processUntil;
using windowtest::text;
namespace dc = devicecolumns;

constexpr int kBatchLimitMs = 60000;

class MovantaNetworkTabTest : public MovantaWindowTest {
 protected:
  void open(int devices) {
    writeBatchProfile();
    startDevices(devices);
  }
  QString iconOf(std::size_t device) const { return row(device)->data(dc::kStatus, Qt::UserRole).toString(); }
  DeviceNetConfigDlg* page() const { return window_->netConfigPage(); }
  void fillRange(const char* begin, const char* end, const char* mask, const char* gateway) {
    page()->findChild<IpAddrEdit*>("beginEdit")->setText(QLatin1String(begin));
    page()->findChild<IpAddrEdit*>("endEdit")->setText(QLatin1String(end));
    page()->findChild<IpAddrEdit*>("maskEdit")->setText(QLatin1String(mask));
    page()->findChild<IpAddrEdit*>("gatewayEdit")->setText(QLatin1String(gateway));
  }
  void pressSet() {
    window_->tabWidget()->setCurrentIndex(1);
    auto* set = page()->findChild<ZYRButton*>("btnSet");
    ASSERT_NE(set, nullptr);
    QTest::mouseClick(set, Qt::LeftButton);
  }
  bool waitForBatchEnd() const {
    return processUntil([&] { return !window_->networkBatch().isRunning() && !window_->isBusy(); }, kBatchLimitMs);
  }
  SimNetwork networkOf(int device) const { return devices_[static_cast<std::size_t>(device)]->network(); }
};

TEST_F(MovantaNetworkTabTest, ARangeGoesToTheDevicesThatLogInAndTheSearchConfirmsIt) {
  if (const std::string why = testsupport::privateNetworkProblem(); !why.empty()) GTEST_SKIP() << why;
  testsupport::HangGuard guard("network range", std::chrono::seconds(150));
  open(3);
  devices_[1]->setPassword("Another-Pass-2");
  openWindow(3);
  QTabWidget* tabs = window_->tabWidget();
  ASSERT_EQ(window_->tabIndexOf(page()), 1);
  EXPECT_EQ(tabs->tabText(1), text("IDCS_DEVICE_MUL_NET_CONFIG"));

  tick({0, 1, 2});
  fillRange("10.1.1.10", "10.1.1.20", "255.255.255.0", "10.1.1.1");
  const testsupport::LogCapture log;
  pressSet();
  EXPECT_TRUE(messages_.isEmpty()) << messages_.join('\n').toStdString();
  EXPECT_TRUE(window_->isBusy());
  EXPECT_FALSE(page()->isEnabled()) << "the page keeps still while its batch runs";
  for (int device : {0, 1, 2}) EXPECT_EQ(resultOf(device), text("IDCS_SETTING")) << device;

  // A second batch while this one runs is refused and leaves the rows alone.
  emit page()->sig_netParamConfig();
  ASSERT_EQ(messages_.size(), 1);
  EXPECT_EQ(messages_.front(), text("IDCS_ERROR") + ": " + text("IDCS_NET_CONFIG_BUSY"));
  messages_.clear();

  ASSERT_TRUE(waitForBatchEnd());
  EXPECT_TRUE(messages_.isEmpty()) << messages_.join('\n').toStdString();
  // The addresses go in the order of the rows, and the device that refused the login used up
  // none of them: the two others got the first two.
  VistaTreeWidget* tree = window_->deviceTree();
  const bool firstOnTop = tree->indexOfTopLevelItem(row(0)) < tree->indexOfTopLevelItem(row(2));
  EXPECT_EQ(networkOf(firstOnTop ? 0 : 2).ip, "10.1.1.10");
  EXPECT_EQ(networkOf(firstOnTop ? 2 : 0).ip, "10.1.1.11");
  EXPECT_EQ(networkOf(0).mask, "255.255.255.0");
  EXPECT_EQ(networkOf(0).gateway, "10.1.1.1");
  EXPECT_EQ(networkOf(1).ip, devices_[1]->address());
  EXPECT_TRUE(devices_[1]->requests("SETIP").empty());
  for (int device : {0, 2}) {
    EXPECT_EQ(resultOf(device), text("IDCS_SUCCESS_SET")) << device;
    EXPECT_EQ(iconOf(device), QLatin1String(kResultSuccessIcon)) << device;
  }
  EXPECT_EQ(row(0)->text(dc::kIp).toStdString(), networkOf(0).ip);
  EXPECT_EQ(resultOf(1), text("IDCS_USERPWD_ERROR"));
  EXPECT_EQ(iconOf(1), QLatin1String(kResultFailIcon));
  EXPECT_TRUE(page()->isEnabled());
  EXPECT_FALSE(log.contains(kBatchPassword)) << "no password in the log";
  EXPECT_FALSE(log.contains("Another-Pass-2"));
  savePicture("network-tab-en");
}

TEST_F(MovantaNetworkTabTest, DhcpSendsTheCurrentAddressesWithTheSwitchOn) {
  if (const std::string why = testsupport::privateNetworkProblem(); !why.empty()) GTEST_SKIP() << why;
  testsupport::HangGuard guard("network dhcp", std::chrono::seconds(120));
  open(2);
  openWindow(2);
  tick({0, 1});
  // No range is needed, nor checked.
  QTest::mouseClick(page()->findChild<QRadioButton*>("autoRadio"), Qt::LeftButton);
  ASSERT_TRUE(page()->isAutoMode());
  pressSet();
  ASSERT_TRUE(waitForBatchEnd());
  EXPECT_TRUE(messages_.isEmpty()) << messages_.join('\n').toStdString();
  for (int device : {0, 1}) {
    EXPECT_TRUE(networkOf(device).dhcp) << device;
    EXPECT_EQ(networkOf(device).ip, devices_[static_cast<std::size_t>(device)]->address()) << device;
    const std::vector<SimRequest> sent = devices_[static_cast<std::size_t>(device)]->requests("SETIP");
    ASSERT_FALSE(sent.empty()) << device;
    EXPECT_NE(sent.back().body.find("<dhcpSwitch>true</dhcpSwitch>"), std::string::npos) << sent.back().body;
    EXPECT_NE(sent.back().body.find(devices_[static_cast<std::size_t>(device)]->address()), std::string::npos);
    EXPECT_EQ(resultOf(device), text("IDCS_SUCCESS_SET")) << device;
  }
}

TEST_F(MovantaNetworkTabTest, TheConfirmationWaitsForTheNextSearchAndSettlesWhatNeverShows) {
  if (const std::string why = testsupport::privateNetworkProblem(); !why.empty()) GTEST_SKIP() << why;
  testsupport::HangGuard guard("network confirmation", std::chrono::seconds(150));
  open(3);
  SimFaults quiet = devices_[1]->faults();
  quiet.setIpUnannounced = true;  // only the next search pass shows its new address
  devices_[1]->setFaults(quiet);
  SimFaults stubborn = devices_[2]->faults();
  stubborn.setIpNotApplied = true;  // acknowledges, and keeps what it had
  devices_[2]->setFaults(stubborn);
  openWindow(3);
  tick({0, 1, 2});
  // The addresses go in the order of the rows, which is the order the search answers came in.
  VistaTreeWidget* tree = window_->deviceTree();
  int above = 0;
  for (int other : {0, 2}) above += tree->indexOfTopLevelItem(row(other)) < tree->indexOfTopLevelItem(row(1));
  const std::string expected = "10.2.0." + std::to_string(10 + above);
  fillRange("10.2.0.10", "10.2.0.40", "255.255.0.0", "10.2.0.1");
  pressSet();
  // The first device shows itself at once; the batch still waits for the other two.
  ASSERT_TRUE(processUntil([&] { return resultOf(0) == text("IDCS_SUCCESS_SET"); }, kBatchLimitMs));
  EXPECT_TRUE(window_->isBusy());
  ASSERT_TRUE(waitForBatchEnd());
  EXPECT_EQ(networkOf(1).ip, expected);
  EXPECT_EQ(resultOf(1), text("IDCS_SUCCESS_SET")) << "applied, seen a search period later";
  EXPECT_EQ(networkOf(2).ip, devices_[2]->address());
  EXPECT_EQ(resultOf(2), text("IDCS_CONFIG_SET_FAIL"));
  EXPECT_EQ(iconOf(2), QLatin1String(kResultFailIcon));
  EXPECT_TRUE(messages_.isEmpty()) << messages_.join('\n').toStdString();
}

TEST_F(MovantaNetworkTabTest, ARangeErrorStopsAndAWarningAsks) {
  if (const std::string why = testsupport::privateNetworkProblem(); !why.empty()) GTEST_SKIP() << why;
  testsupport::HangGuard guard("network checks", std::chrono::seconds(120));
  open(2);
  openWindow(2);
  tick({0, 1});
  fillRange("10.3.0.10", "10.3.0.10", "255.255.0.0", "10.3.0.1");
  pressSet();
  ASSERT_EQ(messages_.size(), 1);
  EXPECT_EQ(messages_.front(), text("IDCS_ERROR") + ": " + text("IDCS_IP_RANGE_OVER"));
  EXPECT_FALSE(window_->networkBatch().isRunning());
  // A gateway elsewhere is a question; No stops the batch before anything is sent.
  messages_.clear();
  fillRange("10.3.0.10", "10.3.0.20", "255.255.0.0", "10.4.0.1");
  answer_ = 0;
  pressSet();
  ASSERT_EQ(messages_.size(), 1);
  EXPECT_EQ(messages_.front(), text("IDCS_WARNING") + ": " + text("IDCS_ERROR_DIFFERENT_SEGMENT"));
  EXPECT_FALSE(window_->networkBatch().isRunning());
  EXPECT_FALSE(window_->isBusy());
  for (int device : {0, 1}) EXPECT_TRUE(devices_[static_cast<std::size_t>(device)]->requests("SETIP").empty());
}

TEST_F(MovantaNetworkTabTest, WhenNoLoginSucceedsOneWarningTellsTheLastFailure) {
  if (const std::string why = testsupport::privateNetworkProblem(); !why.empty()) GTEST_SKIP() << why;
  testsupport::HangGuard guard("network logins", std::chrono::seconds(120));
  open(2);
  for (auto& device : devices_) device->setPassword("Another-Pass-2");
  openWindow(2);
  tick({0, 1});
  fillRange("10.5.0.10", "10.5.0.20", "255.255.0.0", "10.5.0.1");
  pressSet();
  ASSERT_TRUE(waitForBatchEnd());
  ASSERT_EQ(messages_.size(), 1);
  EXPECT_EQ(messages_.front(), text("IDCS_WARNING") + ": " + text("IDCS_USERPWD_ERROR"));
  for (int device : {0, 1}) EXPECT_EQ(resultOf(device), text("IDCS_USERPWD_ERROR")) << device;
}

TEST_F(MovantaNetworkTabTest, TheShutDownJoinsTheWorker) {
  if (const std::string why = testsupport::privateNetworkProblem(); !why.empty()) GTEST_SKIP() << why;
  testsupport::HangGuard guard("network shut-down", std::chrono::seconds(120));
  open(3);
  for (auto& device : devices_) {
    SimFramedFaults slow = device->framedFaults();
    slow.delayMs = 700;  // each login takes a while
    device->setFramedFaults(slow);
  }
  openWindow(3);
  tick({0, 1, 2});
  QTest::mouseClick(page()->findChild<QRadioButton*>("autoRadio"), Qt::LeftButton);
  pressSet();
  ASSERT_TRUE(window_->networkBatch().isRunning());
  // The window goes while the worker is at its first device; nothing it posts outlives it.
  window_->destroy();
  window_.reset();
  QCoreApplication::processEvents();
  EXPECT_LE(devices_[2]->requests("SETIP").size(), 1u);
}

}  // namespace
