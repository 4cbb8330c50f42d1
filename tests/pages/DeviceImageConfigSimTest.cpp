// The image page against simulated cameras through the device manager: a click fills it, the
// older firmware's fallback, wrong or missing credentials, a late reply for another camera, and
// the request it builds going back to the camera. In English and Chinese, with a picture of each.
#include <gtest/gtest.h>

#include <QComboBox>
#include <memory>

#include "PageSimFixture.h"
#include "pages/DeviceImageConfig.h"
#include "pages/form/SliderWithText.h"

namespace {

using pagetest::processUntil;

constexpr int kReplyWaitMs = 10000;

// The parameter is the language, so each test runs once in English and once in Chinese, and the
// language is loaded before every test.
class ImagePageSim : public pagetest::PageSimFixture<::testing::TestWithParam<int>> {
 protected:
  void SetUp() override { startWithLanguage(GetParam()); }

  // With channelCommands false the camera answers the channel form of the command with 404, as
  // older firmware does. Each test uses its own index for its camera.
  std::shared_ptr<SimDevice> addDevice(int index, bool channelCommands = true) {
    SimDeviceConfig config = simtest::deviceConfig(index);
    config.channelImageCommands = channelCommands;
    return addListedDevice(config, index, "127.62.0.2");
  }
  std::unique_ptr<DeviceImageConfig> makePage(const SimDevice& device) {
    return showPage<DeviceImageConfig>(device, 1500, 260);
  }

  // Until the page has taken the reply it asked for last.
  static bool waitForReply(DeviceImageConfig& page) {
    // The MAC being loaded is cleared when the answer has been handled, whether it succeeded or
    // not. A true result therefore says nothing about success, and the tests check isEnabled()
    // afterwards.
    return processUntil([&] { return page.loadingMac().isEmpty(); }, kReplyWaitMs);
  }

  void savePicture(QWidget& widget, const char* name) {
    const char* language = GetParam() == zyr::Language::kEnglish ? "en" : "zh";
    const QString path = QStringLiteral(MOVANTA_PICTURES_DIR "/%1-%2.png").arg(QLatin1String(name), language);
    EXPECT_TRUE(widget.grab().save(path)) << path.toStdString();
  }
};

// Follows one setting all the way: the camera's reply fills the page, a slider is moved, the page
// builds the request, and the camera's stored document shows the new value beside the untouched
// ones.
TEST_P(ImagePageSim, AClickFillsThePageAndItsRequestSetsTheCamera) {
  // Created before the first request, so that it covers both the reading and the writing when the
  // password is looked for at the end.
  simtest::LogCapture log;
  auto device = addDevice(0);
  ASSERT_TRUE(device);
  auto page = makePage(*device);
  page->loadConfig(QString::fromStdString(device->mac()));
  // Checked straight after the call, before the test processes events again and the reply can fill
  // the page.
  EXPECT_FALSE(page->isEnabled()) << "disabled until the reply";
  ASSERT_TRUE(waitForReply(*page));
  ASSERT_TRUE(page->isEnabled());
  const auto shown = [&](const char* box) { return page->findChild<QWidget*>(QLatin1String(box))->isVisible(); };
  for (const char* box : {"boxBrightness", "boxWDR", "boxSharpness", "boxNoiseReduction", "boxDefog", "boxBLC",
                          "boxBLCValue", "boxAntiflicker", "boxWhiteBalance", "boxImageRotateMode", "boxInfraRedMode",
                          "boxDNMode", "boxDNSensitivity", "boxImageMirror", "boxImageFlip"})
    EXPECT_TRUE(shown(box)) << box;
  // These rows belong to modes the camera is not in, so the page knows them but keeps them hidden.
  for (const char* box : {"boxHWDRLevel", "boxHLCStartTime", "boxWhiteBalanceRed", "boxD2NTime"})
    EXPECT_FALSE(shown(box)) << box;
  // The stored value is 3, which the page shows as the left area.
  EXPECT_EQ(page->findChild<QComboBox*>("cbBLCValue")->currentText(), zyr::Language::instance().text("IDS_LEFT"));
  savePicture(host_, "image-page");

  page->findChild<SliderWithText*>("ctrlBrightness")->setValue(77);
  CMarkupSTL request;
  ASSERT_TRUE(page->buildConfigXml(request));
  CMarkupSTL reply;
  // The test sends the request through the manager itself, since the page only builds it. The call
  // returns the HTTP status.
  ASSERT_EQ(manager().setImageConfig(device->mac(), "admin", device->password(), DeviceImageConfig::kImageChannel,
                                     request.GetDoc(), reply),
            200);
  const std::string stored = device->setting("ImageConfig");
  // The attributes must still be around the new 77: the page changes the element's text and leaves
  // its range and default alone.
  EXPECT_NE(stored.find("max=\"100\" default=\"50\">77</bright>"), std::string::npos) << stored;
  EXPECT_NE(stored.find("<BLCvalue type=\"uint32\" min=\"0\" max=\"5\">3</BLCvalue>"), std::string::npos)
      << "untouched values go back as they came";
  EXPECT_EQ(log.text().find(device->password()), std::string::npos) << "no password in the log";
}

TEST_P(ImagePageSim, OlderFirmwareIsAskedThePlainCommand) {
  auto device = addDevice(1, false);
  ASSERT_TRUE(device);
  auto page = makePage(*device);
  page->loadConfig(QString::fromStdString(device->mac()));
  ASSERT_TRUE(waitForReply(*page));
  EXPECT_TRUE(page->isEnabled());
  // The channel command is tried first and gets 404; only the plain command after it succeeds.
  // Both are looked up because a filled page alone would not show which one was used.
  EXPECT_EQ(device->requests("GetImageConfigEx/1").back().status, 404);
  EXPECT_EQ(device->requests("GetImageConfig").back().status, 200);
}

// The page is filled with the right password first, so that the refusal has something to disable
// and rows to leave in place.
TEST_P(ImagePageSim, WrongOrMissingCredentialsLeaveThePageDisabled) {
  auto device = addDevice(2);
  ASSERT_TRUE(device);
  auto page = makePage(*device);
  page->loadConfig(QString::fromStdString(device->mac()));
  ASSERT_TRUE(waitForReply(*page));
  ASSERT_TRUE(page->isEnabled());
  // The page takes its credentials from the host window, so changing them here affects the next
  // load only.
  host_.password_ = "wrong";
  page->loadConfig(QString::fromStdString(device->mac()));
  ASSERT_TRUE(waitForReply(*page));
  EXPECT_FALSE(page->isEnabled());
  EXPECT_TRUE(page->findChild<QWidget*>("boxBLC")->isVisible()) << "the earlier rows stay";

  // Without a main window the page asks with empty credentials, and the camera refuses them.
  DeviceImageConfig orphan;
  orphan.loadConfig(QString::fromStdString(device->mac()));
  ASSERT_TRUE(waitForReply(orphan));
  EXPECT_FALSE(orphan.isEnabled());
  // The last recorded request is the orphan page's, and the camera has marked it as not
  // authorized.
  EXPECT_FALSE(device->requests("GetImageConfigEx/1").back().authorized);
}

// The user clicked on: the first camera's reply must not fill the page for the second.
TEST_P(ImagePageSim, ALateReplyForAnotherCameraIsDropped) {
  auto first = addDevice(3);
  ASSERT_TRUE(first);
  auto page = makePage(*first);
  page->loadConfig(QString::fromStdString(first->mac()));
  // The second load replaces the MAC the page waits for while the first request is still under
  // way.
  page->loadConfig(QStringLiteral("00:16:5E:00:99:99"));  // not listed: the manager answers -1
  // Ends with the answer for the second MAC, the one the page asked for last.
  ASSERT_TRUE(waitForReply(*page));
  // Also waits until the first camera has received its request, so that there really was a reply
  // to drop.
  ASSERT_TRUE(processUntil([&] { return !first->requests("GetImageConfigEx/1").empty(); }, kReplyWaitMs));
  EXPECT_FALSE(page->isEnabled());
  CMarkupSTL request;
  EXPECT_FALSE(page->buildConfigXml(request)) << "the first camera's reply was not taken";
}

// The returned names become the end of each test's name and may hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Languages, ImagePageSim,
                         ::testing::Values(zyr::Language::kEnglish, zyr::Language::kChineseSimplified),
                         [](const auto& row) { return row.param == zyr::Language::kEnglish ? "en" : "zh"; });

}  // namespace
