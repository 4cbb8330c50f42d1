#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <QPainter>
#include <cstdint>
#include <vector>

#include "preview/render/VideoPresentTarget.h"
#include "preview/render/VideoQtRender.h"
#include "preview/render/VideoWindowRegistry.h"
#include "render/Yuy2Format.h"

namespace {

constexpr std::uintptr_t kWindow = 0x5150;
constexpr RECT kRect{0, 0, 160, 90};

struct RecordingTarget : VideoPresentTarget {
  void presentFrame(const QImage& picture, const PresentInfo& info) override {
    pictures.push_back(picture);
    infos.push_back(info);
  }
  std::vector<QImage> pictures;
  std::vector<PresentInfo> infos;
};

// Attached for the test's life, detached before the target goes.
class Attached {
 public:
  explicit Attached(RecordingTarget* target) : target_(target) { VideoWindowRegistry::attach(kWindow, target); }
  ~Attached() { VideoWindowRegistry::detach(kWindow, target_); }

 private:
  RecordingTarget* target_;
};

// A YUY2 picture whose left half is white and right half black (neutral chroma).
_decode_frameInfo halves(int width, int height, std::uint64_t time) {
  _decode_frameInfo picture;
  picture.width = static_cast<std::uint32_t>(width);
  picture.height = static_cast<std::uint32_t>(height);
  picture.timeMicroseconds = time;
  picture.data.resize(static_cast<std::size_t>(width) * height * 2);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      std::uint8_t* p = picture.data.data() + (static_cast<std::size_t>(y) * width + x) * 2;
      p[0] = x < width / 2 ? 255 : 0;
      p[1] = 128;
    }
  }
  picture.dataLength = static_cast<std::uint32_t>(picture.data.size());
  return picture;
}

bool near(QRgb pixel, int r, int g, int b) {
  const int tolerance = 6;
  return std::abs(qRed(pixel) - r) <= tolerance && std::abs(qGreen(pixel) - g) <= tolerance &&
         std::abs(qBlue(pixel) - b) <= tolerance;
}

class RenderComposeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    render_.init(kWindow, kRect);
    render_.setChannelCount(1);
    ASSERT_TRUE(render_.create());
    render_.setDrawCallback([this](QPainter* painter, const RECT& rect) {
      overlayRect_ = rect;
      painter->fillRect(QRect(2, 2, 10, 10), QColor(255, 0, 0));
    });
  }

  // A picture of two halves into channel 0 and rendered: the window must show it, and it alone.
  ::testing::AssertionResult showOnePicture(int width, int height, std::uint64_t time) {
    const BITMAPINFOHEADER format = yuy2Format(width, height);
    if (!render_.setChannelFormat(0, &format)) return ::testing::AssertionFailure() << "format refused";
    const _decode_frameInfo picture = halves(width, height, time);
    if (!render_.inputFrame(0, &picture)) return ::testing::AssertionFailure() << "picture refused";
    render_.render();
    if (target_.pictures.size() != 1u)
      return ::testing::AssertionFailure() << target_.pictures.size() << " pictures shown";
    return ::testing::AssertionSuccess();
  }

  RecordingTarget target_;
  Attached attached_{&target_};
  VideoQtRender render_;
  RECT overlayRect_{};
};

// The picture fills the window's rectangle, smoothly scaled; the overlay is drawn over it.
TEST_F(RenderComposeTest, ComposesThePictureAndTheOverlay) {
  ASSERT_TRUE(showOnePicture(64, 32, 77));
  const QImage& shown = target_.pictures[0];
  EXPECT_EQ(shown.size(), QSize(160, 90));
  EXPECT_TRUE(near(shown.pixel(40, 45), 255, 255, 255));
  EXPECT_TRUE(near(shown.pixel(120, 45), 0, 0, 0));
  EXPECT_TRUE(near(shown.pixel(6, 6), 255, 0, 0));
  EXPECT_EQ(overlayRect_, kRect);
  EXPECT_EQ(target_.infos[0].timeMicroseconds, 77u);
  EXPECT_EQ(target_.infos[0].sequence, 1u);

  // Nothing new: nothing is presented again.
  render_.render();
  EXPECT_EQ(target_.pictures.size(), 1u);
}

// A picture shorter than its format leaves the surface as it was, however it was damaged.
TEST_F(RenderComposeTest, RefusesAPictureShortOfItsFormat) {
  const BITMAPINFOHEADER format = yuy2Format(64, 32);
  ASSERT_TRUE(render_.setChannelFormat(0, &format));
  const _decode_frameInfo whole = halves(64, 32, 1);
  render_.inputFrame(0, &whole);
  render_.render();
  _decode_frameInfo cut = halves(64, 32, 2);
  std::fill(cut.data.begin(), cut.data.end(), std::uint8_t{128});  // all grey, were it taken
  cut.data.resize(cut.data.size() - 2);
  cut.dataLength = static_cast<std::uint32_t>(cut.data.size());
  render_.inputFrame(0, &cut);
  render_.render();
  ASSERT_EQ(target_.pictures.size(), 2u);
  EXPECT_TRUE(near(target_.pictures[1].pixel(40, 45), 255, 255, 255));
  EXPECT_TRUE(near(target_.pictures[1].pixel(120, 45), 0, 0, 0));
}

// A square picture is letterboxed; a new size replaces the surface.
TEST_F(RenderComposeTest, LetterboxesASquarePictureAfterASizeChange) {
  BITMAPINFOHEADER format = yuy2Format(64, 32);
  ASSERT_TRUE(render_.setChannelFormat(0, &format));
  format = yuy2Format(32, 32);
  ASSERT_TRUE(render_.setChannelFormat(0, &format));
  const _decode_frameInfo picture = halves(32, 32, 3);
  render_.inputFrame(0, &picture);
  render_.render();
  ASSERT_EQ(target_.pictures.size(), 1u);
  RECT fitted;
  ASSERT_TRUE(render_.getDisplayRect(0, &fitted));
  EXPECT_EQ(fitted, (RECT{35, 0, 125, 90}));
  const QImage& shown = target_.pictures[0];
  EXPECT_TRUE(near(shown.pixel(20, 45), 0, 0, 0));        // bar
  EXPECT_TRUE(near(shown.pixel(50, 45), 255, 255, 255));  // left half of the picture
  EXPECT_TRUE(near(shown.pixel(150, 45), 0, 0, 0));       // bar
}

// The guide view draws the picture's four corners into the window's corners and its centre,
// doubled, in the middle; channels at other numbers are not drawn.
TEST_F(RenderComposeTest, DrawsTheGuideView) {
  const BITMAPINFOHEADER format = yuy2Format(64, 32);
  ASSERT_TRUE(render_.setChannelFormat(0, &format));
  render_.setGuideAll(true);
  render_.setDrawCallback(nullptr);  // the overlay would cover the top left corner
  // Left half white, right half black: the left corners come out white, the right ones black.
  const _decode_frameInfo picture = halves(64, 32, 4);
  render_.inputFrame(0, &picture);
  EXPECT_TRUE(render_.inputFrame(5, &picture));  // no such channel: taken and dropped
  render_.render();
  ASSERT_EQ(target_.pictures.size(), 1u);
  const QImage& shown = target_.pictures[0];
  const auto& targets = render_.findChannel(0)->guideTargets();
  const RECT& topLeft = targets[0];
  const RECT& bottomRight = targets[3];
  EXPECT_TRUE(near(shown.pixel(topLeft.left + 2, topLeft.bottom - 2), 255, 255, 255));
  EXPECT_TRUE(near(shown.pixel(bottomRight.right - 2, bottomRight.bottom - 2), 0, 0, 0));
  EXPECT_EQ(render_.findChannel(5), nullptr);
}

// Formats no surface can hold are refused, and so is a channel before the renderer exists.
TEST(RenderFormatTest, RefusesWhatItCannotShow) {
  VideoQtRender render;
  BITMAPINFOHEADER format = yuy2Format(64, 32);
  EXPECT_FALSE(render.setChannelFormat(0, &format));  // not created
  ASSERT_TRUE(render.create());
  format.biCompression = 1;  // run-length coded
  EXPECT_FALSE(render.setChannelFormat(0, &format));
  format.biCompression = 0;
  format.biBitCount = 12;
  EXPECT_FALSE(render.setChannelFormat(0, &format));
  format = yuy2Format(63, 32);  // half a pixel pair
  EXPECT_FALSE(render.setChannelFormat(0, &format));
  format = yuy2Format(64, 32);
  EXPECT_TRUE(render.setChannelFormat(0, &format));
}

// The drop count tells how many pictures the render thread never took.
TEST(RenderQueueTest, DropsTheOldestOverTheLimit) {
  VideoQtRender render;
  ASSERT_TRUE(render.create());
  const BITMAPINFOHEADER format = yuy2Format(16, 8);
  ASSERT_TRUE(render.setChannelFormat(0, &format));
  render.setFrameLimit(3);
  const _decode_frameInfo picture = halves(16, 8, 0);
  for (int i = 0; i < 6; ++i) render.inputFrame(0, &picture);
  EXPECT_EQ(render.findChannel(0)->queuedFrames(), 4u);
  EXPECT_EQ(render.droppedFrames(), 2u);
}

// A 4:3 picture in a 16:9 window keeps its shape: black bars at the sides.
TEST_F(RenderComposeTest, KeepsThePicturesShapeWithBars) {
  ASSERT_TRUE(showOnePicture(64, 48, 5));
  const QImage& shown = target_.pictures[0];
  RECT fitted;
  ASSERT_TRUE(render_.getDisplayRect(0, &fitted));
  EXPECT_EQ(fitted, (RECT{20, 0, 140, 90}));
  EXPECT_TRUE(near(shown.pixel(10, 45), 0, 0, 0));
  EXPECT_TRUE(near(shown.pixel(30, 45), 255, 255, 255));
  EXPECT_TRUE(near(shown.pixel(150, 45), 0, 0, 0));
}

// A released renderer (the player stopped) takes its last picture off the window.
TEST_F(RenderComposeTest, AReleasedRendererClearsItsWindow) {
  ASSERT_TRUE(showOnePicture(64, 32, 9));
  render_.release();
  ASSERT_EQ(target_.pictures.size(), 2u);
  EXPECT_TRUE(target_.pictures.back().isNull());
  // Nothing shown since: a second release leaves the window alone.
  render_.release();
  EXPECT_EQ(target_.pictures.size(), 2u);
}

}  // namespace
