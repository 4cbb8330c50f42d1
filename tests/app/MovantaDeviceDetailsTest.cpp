// What the window reads from each listed camera besides the search: its name, once per new row,
// and its current time while the start-time column is shown, both through the session manager's
// device operations (a stand-in here), on the window's worker threads.
#include <QMetaObject>
#include <set>

#include "LogCapture.h"
#include "MovantaWindowFixture.h"
#include "SessionDouble.h"
#include "app/DeviceDetailsQueue.h"
#include "device/search/CDrelixManage.h"

namespace {

using windowtest::kBatchPassword;
using windowtest::MovantaWindowTest;
using windowtest::processUntil;
using windowtest::SessionDouble;
namespace dc = devicecolumns;

std::string deviceInfo(const std::string& name, const std::string& mac) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<config version=\"1.0\"><deviceInfo><deviceName><![CDATA[" +
         name + "]]></deviceName><mac>" + mac + "</mac></deviceInfo></config>";
}

class MovantaDeviceDetailsTest : public MovantaWindowTest {
 protected:
  void TearDown() override {
    window_.reset();
    CDeviceManager::GetInstance()->setOperations(nullptr);
    MovantaWindowTest::TearDown();
  }
  void start(const std::vector<const char*>& series, const std::string& profile = {}) {
    writeBatchProfile(profile);
    for (std::size_t i = 0; i < series.size(); ++i) {
      SimDeviceConfig config = simDeviceConfig(i, "search-name-");
      config.series = series[i];
      devices_.push_back(simulator_.addDevice(config));
    }
    session_ = std::make_shared<SessionDouble>(devices_);
  }
  void openWindow() {
    CDeviceManager::GetInstance()->setOperations(session_);
    startDiscovery();
    window_ = std::make_unique<Movanta>();
    window_->show();
    ASSERT_TRUE(processUntil([&] { return window_->totalRows() == static_cast<int>(devices_.size()); }, 20000));
  }
  std::shared_ptr<SessionDouble> session_;
};

TEST_F(MovantaDeviceDetailsTest, NewCamerasTakeTheNameTheyReport) {
  if (const std::string why = testsupport::privateNetworkProblem(); !why.empty()) GTEST_SKIP() << why;
  testsupport::HangGuard guard("device names", std::chrono::seconds(90));
  start({"ZYR-IPC", "ZYR-IPC", "ZYR-IPC", "ZYR-NVR"});
  session_->setDeviceInfoReply(devices_[0]->mac(), deviceInfo("Lobby", devices_[0]->mac()));
  // Another device answers at this camera's address: its name is not this camera's.
  session_->setDeviceInfoReply(devices_[1]->mac(), deviceInfo("Intruder", devices_[3]->mac()));
  session_->setDeviceInfoReply(devices_[3]->mac(), deviceInfo("Recorder", devices_[3]->mac()));
  const testsupport::LogCapture log;
  openWindow();
  ASSERT_TRUE(processUntil([&] { return row(0)->text(dc::kName) == QStringLiteral("Lobby"); }, 20000));
  ASSERT_TRUE(processUntil([&] { return session_->calls("info").size() >= 3; }, 20000));
  processUntil([] { return false; }, 300);

  EXPECT_EQ(row(1)->text(dc::kName), QStringLiteral("search-name-2"));
  EXPECT_EQ(row(2)->text(dc::kName), QStringLiteral("search-name-3")) << "a camera that does not answer";
  EXPECT_EQ(row(3)->text(dc::kName), QStringLiteral("search-name-4")) << "recorders are not asked";
  EXPECT_EQ(window_->findDeviceByMac(row(0)->data(dc::kCheck, Qt::UserRole).toString())->devName,
            QStringLiteral("Lobby"));
  const std::thread::id gui = std::this_thread::get_id();
  std::set<std::string> asked;
  for (const auto& call : session_->calls("info")) {
    EXPECT_NE(call.thread, gui);
    asked.insert(call.mac);
    EXPECT_EQ(call.detail.substr(0, call.detail.find('@')), std::string("admin:") + kBatchPassword);
  }
  EXPECT_EQ(asked.count(devices_[3]->mac()), 0u);
  EXPECT_EQ(asked.size(), 3u);
  EXPECT_FALSE(log.contains(kBatchPassword));
}

// Two hundred cameras found at once open no more connections for their names than the queue's
// bound, and every one of them still gets its name, each asked once.
TEST_F(MovantaDeviceDetailsTest, NameRequestsStayBoundedAndAllRowsGetTheirNames) {
  if (const std::string why = testsupport::privateNetworkProblem(); !why.empty()) GTEST_SKIP() << why;
  testsupport::HangGuard guard("bounded device names", std::chrono::seconds(150));
  constexpr std::size_t kCameras = 200;
  constexpr int kInFlight = 3;
  // No spacing between starts: only the in-flight bound holds the requests back.
  start(std::vector<const char*>(kCameras, "ZYR-IPC"),
        "DeviceDetailsInFlight=" + std::to_string(kInFlight) + "\nDeviceDetailsPerSecond=1000000\n");
  for (const auto& device : devices_)
    session_->setDeviceInfoReply(device->mac(), deviceInfo("named-" + device->mac(), device->mac()));
  testsupport::Gate gate;
  session_->setInfoGate(&gate);
  openWindow();
  // Every row is listed and its request queued; those started are held at the device.
  EXPECT_EQ(window_->deviceDetails().inFlight(), kInFlight);
  EXPECT_EQ(window_->deviceDetails().queued(), static_cast<int>(kCameras) - kInFlight);
  ASSERT_TRUE(processUntil([&] { return session_->infosInFlight() == kInFlight; }, 20000));
  EXPECT_EQ(session_->calls("info").size(), static_cast<std::size_t>(kInFlight));

  gate.open();
  const auto allNamed = [&] {
    for (std::size_t i = 0; i < kCameras; ++i)
      if (row(i)->text(dc::kName) != QString::fromStdString("named-" + devices_[i]->mac())) return false;
    return true;
  };
  ASSERT_TRUE(processUntil(allNamed, 60000));
  EXPECT_LE(session_->maxInfosInFlight(), kInFlight);
  std::set<std::string> asked;
  for (const auto& call : session_->calls("info")) asked.insert(call.mac);
  EXPECT_EQ(asked.size(), kCameras);
  EXPECT_EQ(session_->calls("info").size(), kCameras) << "each camera asked once";
}

TEST_F(MovantaDeviceDetailsTest, TheTimeColumnAsksOnlyWhileShownAndRefusesLongCredentials) {
  if (const std::string why = testsupport::privateNetworkProblem(); !why.empty()) GTEST_SKIP() << why;
  testsupport::HangGuard guard("device times", std::chrono::seconds(90));
  start({"ZYR-IPC", "ZYR-IPC", "ZYR-NVR"});
  for (std::size_t i = 0; i < devices_.size(); ++i)
    session_->setTime(devices_[i]->mac(), "2025-05-05 10:00:0" + std::to_string(i));
  openWindow();
  const auto tick = [&] { QMetaObject::invokeMethod(window_.get(), "slot_handleDevTimeTimer", Qt::DirectConnection); };

  VistaTreeWidget* tree = window_->deviceTree();
  tree->setColumnHidden(dc::kDeviceTime, true);
  tick();
  processUntil([] { return false; }, 300);
  EXPECT_TRUE(session_->calls("time").empty()) << "the column is hidden";

  tree->setColumnHidden(dc::kDeviceTime, false);
  tick();
  ASSERT_TRUE(processUntil([&] { return !row(1)->text(dc::kDeviceTime).isEmpty(); }, 20000));
  ASSERT_TRUE(processUntil([&] { return !row(0)->text(dc::kDeviceTime).isEmpty(); }, 20000));
  EXPECT_EQ(row(0)->text(dc::kDeviceTime), QStringLiteral("2025-05-05 10:00:00"));
  EXPECT_EQ(row(1)->text(dc::kDeviceTime), QStringLiteral("2025-05-05 10:00:01"));
  EXPECT_TRUE(row(2)->text(dc::kDeviceTime).isEmpty()) << "only cameras";
  const std::size_t asked = session_->calls("time").size();
  EXPECT_EQ(asked, 2u);
  for (const auto& call : session_->calls("time")) EXPECT_NE(call.thread, std::this_thread::get_id());

  // A password longer than a device's login record can hold is never cut to fit: nobody is asked.
  window_->setBatchUserPassword(QStringLiteral("admin"), QString(36, QLatin1Char('p')));
  processUntil([] { return false; }, 200);
  tick();
  processUntil([] { return false; }, 500);
  EXPECT_EQ(session_->calls("time").size(), asked);
}

// A time answer that arrives after the device moved to another address belongs to whatever answered
// at the old one: it is dropped, and the next pass asks the device where it is now.
TEST_F(MovantaDeviceDetailsTest, AStaleTimeAnswerIsDropped) {
  if (const std::string why = testsupport::privateNetworkProblem(); !why.empty()) GTEST_SKIP() << why;
  testsupport::HangGuard guard("stale device time", std::chrono::seconds(90));
  start({"ZYR-IPC"});
  session_->setTime(devices_[0]->mac(), "2025-05-05 10:00:00");
  testsupport::Gate gate;
  session_->setTimeGate(&gate);
  openWindow();
  window_->deviceTree()->setColumnHidden(dc::kDeviceTime, false);
  QMetaObject::invokeMethod(window_.get(), "slot_handleDevTimeTimer", Qt::DirectConnection);
  ASSERT_TRUE(processUntil([&] { return session_->calls("time").size() == 1; }, 20000));
  EXPECT_NE(session_->calls("time").front().detail.find("@127.0.0.2"), std::string::npos);

  devices_[0]->withState([](SimDeviceState& state) { state.network.ip = "127.0.0.9"; });
  CDrelixManage::Instance().SearchManual();
  const QString mac = QString::fromStdString(devices_[0]->mac());
  ASSERT_TRUE(processUntil([&] { return window_->findDeviceByMac(mac)->ip == QStringLiteral("127.0.0.9"); }, 20000));
  gate.open();
  processUntil([] { return false; }, 500);
  EXPECT_TRUE(row(0)->text(dc::kDeviceTime).isEmpty()) << "the answer for the old address";

  QMetaObject::invokeMethod(window_.get(), "slot_handleDevTimeTimer", Qt::DirectConnection);
  ASSERT_TRUE(processUntil([&] { return !row(0)->text(dc::kDeviceTime).isEmpty(); }, 20000));
  EXPECT_EQ(row(0)->text(dc::kDeviceTime), QStringLiteral("2025-05-05 10:00:00"));
}

// The process ends right after the shut-down: the window's own threads must be joined by then.
TEST_F(MovantaDeviceDetailsTest, TheShutDownJoinsTheNameAndTimeThreads) {
  if (const std::string why = testsupport::privateNetworkProblem(); !why.empty()) GTEST_SKIP() << why;
  testsupport::HangGuard guard("worker threads at shut-down", std::chrono::seconds(90));
  start({"ZYR-IPC"});
  session_->setDeviceInfoReply(devices_[0]->mac(), deviceInfo("Lobby", devices_[0]->mac()));
  session_->setTime(devices_[0]->mac(), "2025-05-05 10:00:00");
  openWindow();
  ASSERT_TRUE(processUntil([&] { return row(0)->text(dc::kName) == QStringLiteral("Lobby"); }, 20000));
  window_->deviceTree()->setColumnHidden(dc::kDeviceTime, false);
  QMetaObject::invokeMethod(window_.get(), "slot_handleDevTimeTimer", Qt::DirectConnection);
  ASSERT_TRUE(processUntil([&] { return !row(0)->text(dc::kDeviceTime).isEmpty(); }, 20000));
  EXPECT_TRUE(window_->holdsWorkerThreads());

  window_->destroy();
  EXPECT_FALSE(window_->holdsWorkerThreads());
}

}  // namespace
