// The video stream tab of the real window against simulated cameras: a click on a ticked row
// fills the page, a new resolution asks the camera for its bit rates, and the set button sends
// the page's request to every ticked camera of the same model, each row showing the camera's own
// outcome; cameras of different models, series or major versions get nothing.
#include <QComboBox>
#include <QLineEdit>
#include <QTabWidget>
#include <QTreeWidget>
#include <algorithm>

#include "LogCapture.h"
#include "MovantaWindowFixture.h"
#include "app/preview/CWaitDlg.h"
#include "app/preview/VideoView.h"
#include "pages/DeviceImageConfig.h"
#include "pages/DeviceVideoConfigPage.h"
#include "widgets/buttons/ZYRButton.h"

namespace {

using windowtest::kBatchPassword;
using windowtest::MovantaWindowTest;
using windowtest::processUntil;
using windowtest::text;
namespace dc = devicecolumns;
using Page = DeviceVideoConfigPage;

constexpr int kWaitMs = 20000;

class MovantaVideoTabTest : public MovantaWindowTest {
 protected:
  // Cameras like the first one, except for what each variant changes.
  void startCameras(const std::vector<SimDeviceConfig>& variants) {
    for (std::size_t i = 0; i < variants.size(); ++i) {
      SimDeviceConfig c = variants[i];
      c.address = DeviceSimulator::loopbackAddress(static_cast<int>(i));
      c.mac = DeviceSimulator::macAddress(static_cast<int>(i));
      c.name = "IPC-" + std::to_string(i + 1);
      c.httpPort = 0;
      devices_.push_back(simulator_.addDevice(c));
    }
    startDiscovery();
    openWindow(variants.size(), kWaitMs);
  }
  Page* page() const { return window_->videoPage(); }
  bool waitForPage() const {
    return processUntil([&] { return page()->isEnabled() && page()->findStreamItem(1); }, kWaitMs);
  }
  QComboBox* combo(int stream, int column) const { return page()->comboAt(page()->findStreamItem(stream), column); }
  std::vector<SimRequest> accepted(int device, const char* command) const {
    std::vector<SimRequest> out;
    for (const SimRequest& r : devices_[static_cast<std::size_t>(device)]->requests(command))
      if (r.status == 200) out.push_back(r);
    return out;
  }
};

TEST_F(MovantaVideoTabTest, TheSetButtonSendsTheShownStreamsToEveryTickedCamera) {
  if (const std::string why = testsupport::privateNetworkProblem(); !why.empty()) GTEST_SKIP() << why;
  testsupport::HangGuard guard("video batch", std::chrono::seconds(150));
  writeBatchProfile();
  SimDeviceConfig fourStreams;
  fourStreams.streams = 4;
  fourStreams.specialProtocolResolutions = 3;
  startCameras({fourStreams, fourStreams, fourStreams});
  devices_[2]->setPassword("Another-Pass-2");

  QTabWidget* tabs = window_->tabWidget();
  ASSERT_EQ(window_->tabIndexOf(page()), 2);
  EXPECT_EQ(tabs->tabText(2), text("IDCS_DEVICE_MUL_CODE_CONFIG"));
  EXPECT_FALSE(page()->isEnabled());
  EXPECT_EQ(page()->tree()->topLevelItemCount(), Page::kEmptyRows);

  tick(0);
  clickRow(row(0));
  EXPECT_EQ(page()->mac().toStdString(), devices_[0]->config().mac);
  ASSERT_TRUE(waitForPage());
  ASSERT_TRUE(processUntil([&] { return page()->tree()->topLevelItemCount() == 3; }, kWaitMs))
      << "four streams, of which the special-protocol product shows three";
  EXPECT_EQ(combo(1, Page::kResolutionColumn)->currentText(), "1920x1080");
  EXPECT_EQ(combo(2, Page::kBitRateTypeColumn)->currentText(), "CBR");

  // A new resolution for stream 2: its bit rates come from the camera for that resolution.
  QComboBox* resolution = combo(2, Page::kResolutionColumn);
  ASSERT_EQ(resolution->itemText(1), "640x360");
  resolution->setCurrentIndex(1);
  emit resolution->activated(1);
  EXPECT_EQ(combo(2, Page::kFrameRateColumn)->currentText(), "15") << "the new resolution's maximum";
  ASSERT_TRUE(processUntil([&] { return !accepted(0, "GetBitRateLists").empty(); }, kWaitMs));
  EXPECT_EQ(accepted(0, "GetBitRateLists").back().body, "streamId=2&resolution=640x360&encodeType=h264");
  ASSERT_TRUE(processUntil([&] { return combo(2, Page::kBitRateColumn)->count() == 4; }, kWaitMs))
      << "the 640x360 list: 256 to 1024";
  page()->gopEdit(page()->findStreamItem(2))->setText("30");

  // The click on the row started its preview, whose spinner takes no input until the start has
  // settled.
  ASSERT_TRUE(processUntil([&] { return window_->videoView()->waitDlg()->isHidden(); }, kWaitMs));
  tick(1);
  tick(2);
  // The click on the first row started its preview; its spinner holds the window's input until
  // the start is told, so the button is pressed after that.
  ASSERT_TRUE(processUntil([&] { return row(0)->text(dc::kResult) != text("IDCS_STARTTING"); }, kWaitMs));
  const testsupport::LogCapture log;
  // The row click started a live preview, whose spinner drops every click until it settles; the
  // page's requests may be answered before that.
  clickOnPage(page(), "btnSet");
  EXPECT_TRUE(messages_.isEmpty()) << messages_.join('\n').toStdString();
  const auto resultOf = [&](int device) { return row(device)->text(dc::kResult); };
  ASSERT_TRUE(processUntil(
      [&] {
        for (int d : {0, 1, 2})
          if (resultOf(d).isEmpty() || resultOf(d) == text("IDCS_SETTING")) return false;
        return true;
      },
      kWaitMs));
  for (int device : {0, 1}) {
    EXPECT_EQ(resultOf(device), text("IDCS_SUCCESS_SET")) << device;
    ASSERT_EQ(accepted(device, "SetVideoStreamConfig").size(), 1u) << device;
    const std::string stored = devices_[static_cast<std::size_t>(device)]->setting("VideoStreamConfig");
    EXPECT_NE(stored.find("<resolution>640x360</resolution><frameRate type=\"uint32\">15</frameRate>"),
              std::string::npos)
        << stored;
    EXPECT_NE(stored.find(">30</GOP>"), std::string::npos) << stored;
  }
  EXPECT_EQ(resultOf(2), text("IDCS_USERPWD_ERROR"));
  EXPECT_EQ(row(2)->data(dc::kStatus, Qt::UserRole).toString(), QLatin1String(kResultFailIcon));
  EXPECT_FALSE(log.contains(kBatchPassword)) << "no password in the log";
  EXPECT_FALSE(log.contains("<GOP")) << "no configuration body in the log";
  savePicture("video-tab-en");
}

TEST_F(MovantaVideoTabTest, CamerasOfAnotherModelSeriesOrMajorVersionHaveNoCommonStreams) {
  if (const std::string why = testsupport::privateNetworkProblem(); !why.empty()) GTEST_SKIP() << why;
  testsupport::HangGuard guard("video batch refused", std::chrono::seconds(120));
  writeBatchProfile();
  struct Variant {
    const char* what;
    const char* model;
    const char* series;
    const char* version;
    bool same;
  };
  const std::vector<Variant> variants = {
      {"the first camera", "IPC-3240", "ZYR-IPC", "5.2.0.1", true},
      {"another minor version", "IPC-3240", "ZYR-IPC", "5.9.0", true},
      {"another model", "IPC-9999", "ZYR-IPC", "5.2.0.1", false},
      {"another series", "IPC-3240", "ZYR-DECODER", "5.2.0.1", false},
      {"another major version", "IPC-3240", "ZYR-IPC", "4.9.9", false},
      {"a recorder", "IPC-3240", "ZYR-NVR", "5.2.0.1", false},
  };
  std::vector<SimDeviceConfig> configs;
  for (const Variant& v : variants) {
    SimDeviceConfig c;
    c.model = v.model;
    c.series = v.series;
    c.softwareVersion = v.version;
    configs.push_back(c);
  }
  startCameras(configs);
  tick(0);
  clickRow(row(0));
  ASSERT_TRUE(waitForPage());
  // The preview the click started tells its result on the first row; the batches' results there
  // come after it.
  ASSERT_TRUE(processUntil([&] { return row(0)->text(dc::kResult) != text("IDCS_STARTTING"); }, kWaitMs));
  for (std::size_t i = 1; i < variants.size(); ++i) {
    tick(static_cast<int>(i));
    EXPECT_EQ(window_->checkedDevicesShareModel(), variants[i].same) << variants[i].what;
    messages_.clear();
    emit page()->setConfiguration();
    if (variants[i].same) {
      EXPECT_TRUE(messages_.isEmpty()) << variants[i].what;
      EXPECT_TRUE(processUntil([&] { return row(static_cast<int>(i))->text(dc::kResult) == text("IDCS_SUCCESS_SET"); },
                               kWaitMs))
          << variants[i].what;
    } else {
      ASSERT_EQ(messages_.size(), 1) << variants[i].what;
      EXPECT_EQ(messages_.front(), text("IDCS_ERROR") + QStringLiteral(": ") + text("IDCS_CHOOSE_SAME_DEVICE"));
      EXPECT_TRUE(devices_[i]->requests("SetVideoStreamConfig").empty()) << variants[i].what;
    }
    tick(static_cast<int>(i), false);
  }

  // The image batch goes only to cameras of the shown camera's model and series, and sends only
  // what its page shows: the others are told on their rows and asked nothing, a recorder is not in
  // the batch.
  ASSERT_TRUE(processUntil([&] { return window_->imagePage()->isEnabled(); }, kWaitMs));
  ASSERT_EQ(window_->imagePage()->loadedMac().toStdString(), devices_[0]->config().mac);
  window_->tabWidget()->setCurrentIndex(window_->tabIndexOf(window_->imagePage()));
  for (auto& device : devices_) device->clearRequests();
  for (int i : {1, 2, 3, 5}) tick(i);
  messages_.clear();
  const testsupport::LogCapture imageLog;
  emit window_->imagePage()->setConfiguration();
  EXPECT_TRUE(messages_.isEmpty()) << messages_.join('\n').toStdString();
  for (int i : {2, 3}) {
    EXPECT_EQ(row(i)->text(dc::kResult), text("IDCS_CHOOSE_SAME_DEVICE")) << variants[static_cast<std::size_t>(i)].what;
    EXPECT_EQ(row(i)->data(dc::kStatus, Qt::UserRole).toString(), QLatin1String(kResultFailIcon));
    EXPECT_TRUE(devices_[static_cast<std::size_t>(i)]->requests("SetImageConfig/1").empty());
  }
  // The two answers may come in either order.
  for (int i : {0, 1})
    EXPECT_TRUE(processUntil([&] { return row(i)->text(dc::kResult) == text("IDCS_SUCCESS_SET"); }, kWaitMs))
        << variants[static_cast<std::size_t>(i)].what << ": " << row(i)->text(dc::kResult).toStdString();
  for (int i : {0, 1}) {
    std::string sent;
    for (const SimRequest& request : devices_[static_cast<std::size_t>(i)]->requests("SetImageConfig/1"))
      if (request.status == 200) sent = request.body;
    EXPECT_NE(sent.find("</bright>"), std::string::npos) << sent;
    for (const char* unseen : {"<frequency", "<IRCutDelayTime", "<cfgFile", "<illumination", "<types"})
      EXPECT_EQ(sent.find(unseen), std::string::npos) << unseen << " was never shown: " << sent;
  }
  EXPECT_TRUE(row(5)->text(dc::kResult).isEmpty()) << "a recorder is not in the batch";
  EXPECT_TRUE(devices_[5]->requests("SetImageConfig/1").empty());
  EXPECT_TRUE(processUntil([&] { return imageLog.contains("image batch ended: 2 succeeded, 2 failed"); }, kWaitMs));
  EXPECT_TRUE(imageLog.contains("image batch started: 4 devices"));
  for (int i : {1, 2, 3, 5}) tick(i, false);
  window_->tabWidget()->setCurrentIndex(window_->tabIndexOf(page()));

  // A GOP outside one to sixty seconds of frames stops the batch before anything is sent.
  for (auto& device : devices_) device->clearRequests();
  page()->gopEdit(page()->findStreamItem(1))->setText("1");
  messages_.clear();
  emit page()->setConfiguration();
  ASSERT_EQ(messages_.size(), 1);
  EXPECT_EQ(messages_.front(), text("IDCS_ERROR") + QStringLiteral(": ") + text("IDCS_I_SPACE_RANGE_ERROR"));
  EXPECT_TRUE(devices_[0]->requests("SetVideoStreamConfig").empty());

  // A page without rows has nothing to send.
  page()->resetConfig(0);
  messages_.clear();
  emit page()->setConfiguration();
  ASSERT_EQ(messages_.size(), 1);
  EXPECT_EQ(messages_.front(), text("IDCS_ERROR") + QStringLiteral(": ") + text("IDCS_INCOMPLETE_INFO"));
}

}  // namespace
