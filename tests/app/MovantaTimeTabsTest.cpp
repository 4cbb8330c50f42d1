// The time-zone, date and time and on-screen text tabs of the real window against simulated
// cameras: ten ticked devices settle their rows independently on the bounded pool, one that
// fails twice and one that does not answer among them; the date and time batch also reaches a
// device that is not activated; a late date and time reply of another device fills no page.
#include <QComboBox>
#include <QDateTimeEdit>
#include <QTabWidget>
#include <memory>

#include "LogCapture.h"
#include "MovantaWindowFixture.h"
#include "SimSessionOperations.h"
#include "app/batches/SessionWorkPool.h"
#include "pages/DeviceDatetimeDlg.h"
#include "pages/DeviceOsdDlg.h"
#include "pages/DeviceZoneDlg.h"
#include "widgets/buttons/ZYRButton.h"
#include "widgets/controls/ZYRCheckBox.h"
#include "widgets/controls/ZYRRadioButton.h"
#include "widgets/edits/ZYRLineEdit.h"

namespace {

using windowtest::kBatchPassword;
using windowtest::MovantaWindowTest;
using windowtest::processUntil;
using windowtest::text;
namespace dc = devicecolumns;

constexpr int kPoolThreads = 4;
constexpr int kSettleWaitMs = 30000;

HttpOptions quickOptions() {
  HttpOptions options;
  options.connectTimeoutMs = 1000;
  options.receiveTimeoutMs = 1000;
  return options;
}

class MovantaTimeTabsTest : public MovantaWindowTest {
 protected:
  void SetUp() override {
    MovantaWindowTest::SetUp();
    operations_ = std::make_shared<SimSessionOperations>(quickOptions());
    CDeviceManager::GetInstance()->setOperations(operations_);
    DeviceDatetimeDlg::setConfirmation([](QWidget*, const QString&) { return true; });
  }
  void TearDown() override {
    MovantaWindowTest::TearDown();
    CDeviceManager::GetInstance()->setOperations(nullptr);
    DeviceDatetimeDlg::setConfirmation(nullptr);
  }
  static std::size_t failedTwice(const SimDevice& device, const char* command) {
    std::size_t count = 0;
    for (const SimRequest& request : device.requests(command)) count += request.status == 500;
    return count;
  }

  std::shared_ptr<SimSessionOperations> operations_;
};

TEST_F(MovantaTimeTabsTest, TenDevicesSettleIndependentlyOnTheBoundedPool) {
  if (const std::string why = testsupport::privateNetworkProblem(); !why.empty()) GTEST_SKIP() << why;
  testsupport::HangGuard guard("time batches", std::chrono::seconds(150));
  writeBatchProfile("SessionThreads=" + std::to_string(kPoolThreads) + "\n");
  startDevices(10);
  constexpr std::size_t kFailing = 3, kInactive = 5, kUnreachable = 7;
  devices_[kInactive]->withState([](SimDeviceState& state) { return state.activated = false; });
  openWindow(10);
  SimFaults faults;
  faults.forcedStatus = 500;
  devices_[kFailing]->setFaults(faults);
  // Gone from the network: its address refuses every connection. Its row stays until searches miss it.
  simulator_.removeDevice(devices_[kUnreachable]->mac());
  for (std::size_t i = 0; i < devices_.size(); ++i) row(i)->setCheckState(dc::kCheck, Qt::Checked);

  QTabWidget* tabs = window_->tabWidget();
  ASSERT_EQ(window_->tabIndexOf(window_->zonePage()), 5);
  ASSERT_EQ(window_->tabIndexOf(window_->datetimePage()), 6);
  ASSERT_EQ(window_->tabIndexOf(window_->osdPage()), 7);
  EXPECT_EQ(tabs->tabText(5), text("IDS_SET_ZONE"));
  tabs->setCurrentIndex(5);
  auto* zone = window_->zonePage()->findChild<QComboBox*>("zoneCombo");
  ASSERT_NE(zone, nullptr);
  zone->setCurrentIndex(zone->findData(QStringLiteral("JST-9")));
  const testsupport::LogCapture log;
  window_->zonePage()->findChild<ZYRButton*>("btnSet")->click();
  EXPECT_TRUE(messages_.isEmpty()) << messages_.join('\n').toStdString();
  ASSERT_TRUE(processUntil([&] { return settled(); }, kSettleWaitMs));
  for (std::size_t i = 0; i < devices_.size(); ++i) {
    const QString result = row(i)->text(dc::kResult);
    if (i == kInactive) {
      EXPECT_EQ(result, text("IDCS_DEVICE_NOT_ACTIVATED"));
    } else if (i == kFailing || i == kUnreachable) {
      EXPECT_EQ(result, text("IDCS_CONFIG_SET_FAIL")) << i;
      EXPECT_EQ(row(i)->data(dc::kStatus, Qt::UserRole).toString(), QLatin1String(kResultFailIcon)) << i;
    } else {
      EXPECT_EQ(result, text("IDCS_SUCCESS_SET")) << i;
      EXPECT_NE(devices_[i]->setting("DateAndTime").find("JST-9"), std::string::npos) << i;
    }
  }
  EXPECT_EQ(failedTwice(*devices_[kFailing], "SetDateAndTime"), 2u) << "a first failure is asked once more";
  EXPECT_TRUE(devices_[kInactive]->requests("SetDateAndTime").empty());
  EXPECT_EQ(operations_->calls(), 9);
  EXPECT_LE(operations_->peakConcurrent(), kPoolThreads);
  EXPECT_LE(operations_->threadCount(), static_cast<std::size_t>(kPoolThreads)) << "no thread per device";
  EXPECT_LE(window_->sessionPool().peakRunning(), kPoolThreads);
  EXPECT_TRUE(processUntil([&] { return window_->sessionPool().pending() == 0; }, 5000));
  EXPECT_FALSE(log.contains(kBatchPassword)) << "no password in the log";
  EXPECT_FALSE(log.contains("timezoneInfo")) << "no request body in the log";

  // The date and time batch also sets a device that is not activated.
  tabs->setCurrentIndex(6);
  auto* editor = window_->datetimePage()->findChild<QDateTimeEdit*>("dateTimeEdit");
  ASSERT_NE(editor, nullptr);
  editor->setDateTime(
      QDateTime::fromString(QStringLiteral("2030-01-02 03:04:05"), QStringLiteral("yyyy-MM-dd hh:mm:ss")));
  devices_[kFailing]->setFaults(SimFaults{});
  window_->datetimePage()->findChild<ZYRButton*>("btnSet")->click();
  ASSERT_TRUE(processUntil([&] { return settled(); }, kSettleWaitMs));
  EXPECT_EQ(row(kInactive)->text(dc::kResult), text("IDCS_SUCCESS_SET"));
  EXPECT_NE(devices_[kInactive]->setting("DateAndTime").find("2030-01-02 03:04:05"), std::string::npos);
  EXPECT_EQ(row(kUnreachable)->text(dc::kResult), text("IDCS_CONFIG_SET_FAIL"));
  EXPECT_TRUE(log.contains("time zone batch ended: 7 succeeded, 3 failed, 0 gave no answer"));
  EXPECT_TRUE(
      processUntil([&] { return log.contains("date and time batch ended: 9 succeeded, 1 failed"); }, kSettleWaitMs));

  // The on-screen text with the name box ticked and no name sends nothing.
  tabs->setCurrentIndex(7);
  const int before = operations_->calls();
  window_->osdPage()->findChild<ZYRCheckBox*>("deviceNameCheck")->click();
  window_->osdPage()->findChild<ZYRLineEdit*>("nameEdit")->clear();
  messages_.clear();
  window_->osdPage()->findChild<ZYRButton*>("btnSet")->click();
  EXPECT_EQ(messages_, QStringList{text("IDCS_ERROR") + QStringLiteral(": ") + text("IDCS_DEVICENAME_EMPTY")});
  QTest::qWait(200);
  EXPECT_EQ(operations_->calls(), before);
  savePicture("osd-tab-en");
}

TEST_F(MovantaTimeTabsTest, ALateTimeReplyOfAnotherDeviceFillsNoPage) {
  if (const std::string why = testsupport::privateNetworkProblem(); !why.empty()) GTEST_SKIP() << why;
  testsupport::HangGuard guard("late time reply", std::chrono::seconds(90));
  writeBatchProfile();
  startDevices(2);
  openWindow(2);
  const auto zoneShown = [&] {
    return window_->zonePage()->findChild<QComboBox*>("zoneCombo")->currentData().toString();
  };
  std::string document = devices_[0]->setting("DateAndTime");
  document.replace(document.find("CST-8"), 5, "JST-9");
  devices_[0]->setSetting("DateAndTime", document);
  SimFaults slow;
  slow.delayMs = 1000;
  devices_[0]->setFaults(slow);
  devices_[1]->setPassword("Another-Pass-2");
  row(0)->setCheckState(dc::kCheck, Qt::Checked);
  row(1)->setCheckState(dc::kCheck, Qt::Checked);

  const testsupport::LogCapture log;
  const auto authorizedReads = [](const SimDevice& device) {
    int count = 0;
    for (const SimRequest& request : device.requests("GetDateAndTime")) count += request.authorized;
    return count;
  };
  clickRow(row(0));
  // The first device holds its answer: the second click comes while that answer is on its way.
  ASSERT_TRUE(processUntil([&] { return authorizedReads(*devices_[0]) > 0; }, 20000));
  clickRow(row(1));
  EXPECT_EQ(window_->timeLoadingMac().toStdString(), devices_[1]->config().mac);
  ASSERT_TRUE(processUntil([&] { return window_->timeLoadingMac().isEmpty(); }, 20000));
  // The late answer reaches the window, which drops it: the pages keep what they showed.
  const std::string dropped = "date and time of " + devices_[0]->config().mac + " dropped";
  ASSERT_TRUE(processUntil([&] { return log.contains(dropped); }, 20000)) << "the first device's answer never came";
  EXPECT_EQ(zoneShown(), QStringLiteral("CST-8")) << "the first device's reply came for a device no longer shown";

  clickRow(row(0));
  EXPECT_TRUE(processUntil([&] { return zoneShown() == QStringLiteral("JST-9"); }, 20000));
}

}  // namespace

// The batches over the session manager's own framed-protocol calls, with no stand-in.
TEST_F(MovantaTimeTabsTest, TheBatchesRunOverTheFramedProtocol) {
  if (const std::string why = testsupport::privateNetworkProblem(); !why.empty()) GTEST_SKIP() << why;
  testsupport::HangGuard guard("framed time batches", std::chrono::seconds(150));
  CDeviceManager::GetInstance()->setOperations(nullptr);
  writeBatchProfile("SessionThreads=" + std::to_string(kPoolThreads) + "\n");
  startDevices(5);
  constexpr std::size_t kOnceRefused = 1, kAlwaysRefused = 2, kUnreachable = 3;
  openWindow(5);
  SimFramedFaults once;
  once.apiFailures = 1;
  devices_[kOnceRefused]->setFramedFaults(once);
  SimFramedFaults always;
  always.apiFailures = 1000;
  devices_[kAlwaysRefused]->setFramedFaults(always);
  simulator_.removeDevice(devices_[kUnreachable]->mac());
  for (std::size_t i = 0; i < devices_.size(); ++i) row(i)->setCheckState(dc::kCheck, Qt::Checked);

  QTabWidget* tabs = window_->tabWidget();
  tabs->setCurrentIndex(5);
  auto* zone = window_->zonePage()->findChild<QComboBox*>("zoneCombo");
  ASSERT_NE(zone, nullptr);
  zone->setCurrentIndex(zone->findData(QStringLiteral("JST-9")));
  // Each batch leaves its start and its end in the log, with what came back and nothing it sent.
  const testsupport::LogCapture log;
  window_->zonePage()->findChild<ZYRButton*>("btnSet")->click();
  ASSERT_TRUE(processUntil([&] { return settled(); }, kSettleWaitMs));
  EXPECT_TRUE(log.contains("time zone batch started: 5 devices"));
  EXPECT_TRUE(processUntil(
      [&] { return log.contains("time zone batch ended: 3 succeeded, 1 failed, 1 gave no answer"); }, kSettleWaitMs));
  for (std::size_t i = 0; i < devices_.size(); ++i) {
    const QString result = row(i)->text(dc::kResult);
    if (i == kAlwaysRefused) {
      EXPECT_EQ(result, text("IDCS_CONFIG_SET_FAIL"));
      EXPECT_EQ(devices_[i]->requests("SetDateAndTime").size(), 2u) << "asked once more, then given up";
    } else if (i == kUnreachable) {
      EXPECT_EQ(result, text("IDCS_CONNECT_FAIL"));
    } else {
      EXPECT_EQ(result, text("IDCS_SUCCESS_SET")) << i;
      EXPECT_NE(devices_[i]->setting("DateAndTime").find("JST-9"), std::string::npos) << i;
      for (const SimRequest& request : devices_[i]->requests("SetDateAndTime")) EXPECT_EQ(request.protocol, "framed");
    }
  }
  EXPECT_EQ(devices_[kOnceRefused]->requests("SetDateAndTime").size(), 2u);

  // The on-screen text over the same calls.
  tabs->setCurrentIndex(7);
  window_->osdPage()->findChild<ZYRButton*>("btnSet")->click();
  ASSERT_TRUE(processUntil([&] { return settled(); }, kSettleWaitMs));
  EXPECT_EQ(row(0)->text(dc::kResult), text("IDCS_SUCCESS_SET"));
  EXPECT_EQ(devices_[0]->requests("SetImageOsdConfig").size(), 1u);
  EXPECT_EQ(devices_[0]->requests("SetImageOsdConfig")[0].protocol, "framed");
  EXPECT_EQ(row(kAlwaysRefused)->text(dc::kResult), text("IDCS_CONFIG_SET_FAIL"));
  EXPECT_TRUE(log.contains("on-screen text batch started: 5 devices"));
  EXPECT_TRUE(
      processUntil([&] { return log.contains("on-screen text batch ended: 3 succeeded, 1 failed, 1 gave no answer"); },
                   kSettleWaitMs));
  EXPECT_FALSE(log.contains(kBatchPassword)) << "no password in the log";
  EXPECT_FALSE(log.contains("timezoneInfo")) << "no request body in the log";
}
