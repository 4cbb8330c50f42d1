// The image tab of the real window against simulated cameras: a click on a ticked row fills the
// page, and its set button sends the page's request to every ticked camera, each row showing the
// camera's own outcome.
#include <QTabWidget>

#include "LogCapture.h"
#include "MovantaWindowFixture.h"
#include "SessionDouble.h"
#include "pages/DeviceImageConfig.h"
#include "pages/form/SliderWithText.h"
#include "preview/session/CDeviceManager.h"
#include "widgets/buttons/ZYRButton.h"

namespace {

using windowtest::kBatchPassword;
using windowtest::MovantaWindowTest;
using windowtest::processUntil;
using windowtest::text;
namespace dc = devicecolumns;

constexpr int kChangedBrightness = 77;

class MovantaImageTabTest : public MovantaWindowTest {
 protected:
  DeviceImageConfig* page() const { return window_->imagePage(); }
  bool waitForPage() const {
    return processUntil([&] { return page()->loadingMac().isEmpty() && page()->isEnabled(); }, 20000);
  }
  // The clicked camera's live view would write its own progress into the result column: the
  // image batch is watched without it.
  void TearDown() override {
    CDeviceManager::GetInstance()->setOperations(nullptr);
    MovantaWindowTest::TearDown();
  }
  void withoutLiveView() {
    CDeviceManager::GetInstance()->setOperations(std::make_shared<windowtest::SessionDouble>(devices_));
  }
};

TEST_F(MovantaImageTabTest, TheSetButtonSendsThePageToEveryTickedCamera) {
  if (const std::string why = testsupport::privateNetworkProblem(); !why.empty()) GTEST_SKIP() << why;
  testsupport::HangGuard guard("image batch", std::chrono::seconds(120));
  writeBatchProfile();
  startDevices(3);
  devices_[2]->setPassword("Another-Pass-2");
  withoutLiveView();
  openWindow(3);

  QTabWidget* tabs = window_->tabWidget();
  ASSERT_EQ(tabs->count(), 10);
  ASSERT_EQ(window_->tabIndexOf(page()), 4);
  EXPECT_EQ(tabs->tabText(4), text("IDS_SET_PIC_PARAM"));
  EXPECT_EQ(tabs->tabText(0), text("IDCS_DEVICE_MUL_UPDATE"));
  EXPECT_FALSE(page()->isEnabled()) << "no device shown yet";
  // The user sets what the shown page holds: only shown rows are written into the request.
  tabs->setCurrentIndex(4);

  // A click on a row that is not ticked, with none ticked, leaves the page empty.
  clickRow(row(0));
  EXPECT_TRUE(page()->loadingMac().isEmpty());
  EXPECT_FALSE(page()->isEnabled());

  row(0)->setCheckState(dc::kCheck, Qt::Checked);
  clickRow(row(0));
  EXPECT_EQ(page()->loadingMac().toStdString(), devices_[0]->config().mac);
  ASSERT_TRUE(waitForPage());

  // The user edits the page on its own tab: only what is shown goes into the request.
  tabs->setCurrentIndex(window_->tabIndexOf(page()));
  auto* brightness = page()->findChild<SliderWithText*>("ctrlBrightness");
  ASSERT_NE(brightness, nullptr);
  brightness->setValue(kChangedBrightness);
  row(1)->setCheckState(dc::kCheck, Qt::Checked);
  row(2)->setCheckState(dc::kCheck, Qt::Checked);
  EXPECT_EQ(window_->checkedRows(), 3);

  auto* set = page()->findChild<ZYRButton*>();
  ASSERT_NE(set, nullptr);
  const testsupport::LogCapture log;
  clickOnPage(page(), set);
  EXPECT_TRUE(messages_.isEmpty()) << messages_.join('\n').toStdString();
  const auto resultOf = [&](int device) { return row(device)->text(dc::kResult); };
  ASSERT_TRUE(processUntil(
      [&] {
        return resultOf(0) != text("IDCS_SETTING") && resultOf(1) != text("IDCS_SETTING") &&
               resultOf(2) != text("IDCS_SETTING");
      },
      20000));

  const std::string changed = ">" + std::to_string(kChangedBrightness) + "</bright>";
  for (int device : {0, 1}) {
    EXPECT_EQ(resultOf(device), text("IDCS_SUCCESS_SET")) << device;
    EXPECT_EQ(row(device)->data(dc::kStatus, Qt::UserRole).toString(), QLatin1String(kResultSuccessIcon));
    // The login challenge may come first; the camera takes the request once.
    std::vector<SimRequest> accepted;
    for (const SimRequest& request : devices_[static_cast<std::size_t>(device)]->requests("SetImageConfig/1"))
      if (request.status == 200) accepted.push_back(request);
    ASSERT_EQ(accepted.size(), 1u) << device;
    EXPECT_NE(accepted.front().body.find(changed), std::string::npos) << device;
    EXPECT_NE(devices_[static_cast<std::size_t>(device)]->setting("ImageConfig").find(changed), std::string::npos)
        << device;
  }
  EXPECT_EQ(resultOf(2), text("IDCS_USERPWD_ERROR"));
  EXPECT_EQ(row(2)->data(dc::kStatus, Qt::UserRole).toString(), QLatin1String(kResultFailIcon));
  EXPECT_EQ(devices_[2]->setting("ImageConfig").find(changed), std::string::npos);
  EXPECT_FALSE(log.contains(kBatchPassword)) << "no password in the log";
  EXPECT_FALSE(log.contains("</bright>")) << "no configuration body in the log";
  savePicture("image-tab-en");
}

TEST_F(MovantaImageTabTest, WithoutACameraReplyNothingIsSent) {
  if (const std::string why = testsupport::privateNetworkProblem(); !why.empty()) GTEST_SKIP() << why;
  testsupport::HangGuard guard("image batch refused", std::chrono::seconds(90));
  writeBatchProfile();
  startDevices(2);
  window_ = std::make_unique<Movanta>();
  window_->show();
  ASSERT_TRUE(processUntil([&] { return window_->totalRows() == 2; }, 20000));
  row(0)->setCheckState(dc::kCheck, Qt::Checked);
  row(1)->setCheckState(dc::kCheck, Qt::Checked);
  emit page()->setConfiguration();
  ASSERT_EQ(messages_.size(), 1);
  EXPECT_EQ(messages_.front(), text("IDCS_ERROR") + QStringLiteral(": ") + text("IDS_INVALID_CONFIG_PARAMETER"));
  for (int device : {0, 1}) {
    EXPECT_TRUE(row(device)->text(dc::kResult).isEmpty()) << device;
    EXPECT_TRUE(devices_[static_cast<std::size_t>(device)]->requests("SetImageConfig/1").empty()) << device;
  }
}

}  // namespace
