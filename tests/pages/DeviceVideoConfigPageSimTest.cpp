// The video stream page against simulated cameras through the device manager: a load fills the
// rows from the camera's three replies, a special-protocol product shows fewer streams, a new
// resolution asks the camera for its bit rates, and replies for a camera no longer shown are
// dropped.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QTreeWidget>
#include <memory>

#include "PageSimFixture.h"
#include "pages/DeviceVideoConfigPage.h"

namespace {

using pagetest::processUntil;
using Page = DeviceVideoConfigPage;
constexpr int kReplyWaitMs = 10000;
constexpr const char* kUnlisted = "00:16:5E:00:99:99";

class VideoPageSim : public pagetest::PageSimFixture<::testing::Test> {
 protected:
  void SetUp() override { startWithLanguage(zyr::Language::kEnglish); }

  std::shared_ptr<SimDevice> addDevice(int index, int streams, int specialResolutions) {
    SimDeviceConfig config = simtest::deviceConfig(index);
    config.streams = streams;
    config.specialProtocolResolutions = specialResolutions;
    return addListedDevice(config, index, "127.64.0.2");
  }
  std::unique_ptr<Page> makePage(const SimDevice& device) { return showPage<Page>(device, 1000, 300); }
  static bool waitForRows(Page& page) {
    return processUntil([&] { return page.isEnabled(); }, kReplyWaitMs);
  }
};

TEST_F(VideoPageSim, ALoadShowsTheCamerasStreamsUpToItsSpecialProtocolLimit) {
  struct Row {
    int streams;
    int special;
    int rows;
  };
  int index = 0;
  for (const Row& r : std::vector<Row>{{2, 2, 2}, {4, 3, 3}, {4, 0, 4}, {3, 1, 1}}) {
    auto device = addDevice(index++, r.streams, r.special);
    ASSERT_TRUE(device);
    auto page = makePage(*device);
    page->loadConfig(QString::fromStdString(device->mac()));
    EXPECT_FALSE(page->isEnabled());
    ASSERT_TRUE(waitForRows(*page));
    // The limit comes after the rows; both are posted in that order.
    ASSERT_TRUE(processUntil([&] { return page->tree()->topLevelItemCount() == r.rows; }, kReplyWaitMs))
        << r.streams << " streams, " << r.special << " main resolutions: " << page->tree()->topLevelItemCount();
    for (const char* command : {"GetVideoStreamConfig", "GetStreamCaps", "GetSpecialProtocolProduct"})
      EXPECT_FALSE(device->requests(command).empty()) << command;
  }
}

TEST_F(VideoPageSim, ANewResolutionOrEncodeTypeAsksForItsBitRates) {
  auto device = addDevice(0, 2, 2);
  ASSERT_TRUE(device);
  auto page = makePage(*device);
  page->loadConfig(QString::fromStdString(device->mac()));
  ASSERT_TRUE(waitForRows(*page));
  QTreeWidgetItem* second = page->findStreamItem(2);
  QComboBox* encode = page->comboAt(second, Page::kEncodeTypeColumn);
  const int mjpeg = encode->findData("mjpeg");
  ASSERT_GE(mjpeg, 0);
  encode->setCurrentIndex(mjpeg);
  emit encode->activated(mjpeg);
  ASSERT_TRUE(processUntil([&] { return !device->requests("GetBitRateLists").empty(); }, kReplyWaitMs));
  EXPECT_EQ(device->requests("GetBitRateLists").back().body, "streamId=2&resolution=704x480&encodeType=mjpeg");
  // The MJPEG rates of 704x480 are twice those of H.264: 512 to 2048.
  QComboBox* rate = page->comboAt(second, Page::kBitRateColumn);
  ASSERT_TRUE(processUntil([&] { return rate->itemText(0) == "512"; }, kReplyWaitMs))
      << rate->itemText(0).toStdString();
  EXPECT_EQ(rate->count(), 4);
}

TEST_F(VideoPageSim, RepliesForACameraNoLongerShownAreDropped) {
  auto device = addDevice(0, 2, 2);
  ASSERT_TRUE(device);
  auto page = makePage(*device);
  page->loadConfig(QString::fromStdString(device->mac()));
  page->loadConfig(QLatin1String(kUnlisted));  // the manager answers -1 for it
  ASSERT_TRUE(processUntil([&] { return !device->requests("GetSpecialProtocolProduct").empty(); }, kReplyWaitMs));
  processUntil([] { return false; }, 300);
  EXPECT_FALSE(page->isEnabled());
  CMarkupSTL request;
  EXPECT_FALSE(page->buildConfigXml(request)) << "the first camera's streams were not taken";

  // A bit-rate list that arrives after another camera was chosen leaves the rates alone.
  page->loadConfig(QString::fromStdString(device->mac()));
  ASSERT_TRUE(waitForRows(*page));
  QTreeWidgetItem* first = page->findStreamItem(1);
  QComboBox* rate = page->comboAt(first, Page::kBitRateColumn);
  const int before = rate->count();
  SimFaults slow;
  slow.delayMs = 300;
  device->setFaults(slow);
  QComboBox* resolution = page->comboAt(first, Page::kResolutionColumn);
  resolution->setCurrentIndex(1);
  emit resolution->activated(1);  // 1280x720 has fewer rates than 1920x1080
  page->loadConfig(QLatin1String(kUnlisted));
  ASSERT_TRUE(processUntil([&] { return !device->requests("GetBitRateLists").empty(); }, kReplyWaitMs));
  processUntil([] { return false; }, 600);
  EXPECT_EQ(rate->count(), before);
}

}  // namespace
