/*
 * Checks the rectangles the preview computes: the picture fitted into a window, the five source
 * and target parts of a guide, and each channel's share of a layout. The first two suites give a
 * VideoChannelRender its format, then its rectangle, then ask for the result; the layout suite
 * asks a VideoLayout that points to a prepared VideoRender. Expected edges are literals, so a
 * rounding change of one pixel already fails.
 */
#include <gtest/gtest.h>

#include <array>
#include <ostream>

#include "preview/render/VideoChannelRender.h"
#include "preview/render/VideoLayout.h"
#include "preview/render/VideoRender.h"
#include "render/Yuy2Format.h"

// gtest finds this by argument-dependent lookup, which would not look into the unnamed namespace
// below. Without it a failed comparison would print raw bytes.
std::ostream& operator<<(std::ostream& out, const RECT& r) {
  return out << "{" << r.left << ", " << r.top << ", " << r.right << ", " << r.bottom << "}";
}

namespace {

struct FitRow {
  int width;
  int height;
  RECT rect;
  RECT fitted;
};

class FittedRectTest : public ::testing::TestWithParam<FitRow> {};

// Every picture keeps its shape: bars at the sides or at top and bottom, the picture centred.
TEST_P(FittedRectTest, KeepsThePicturesShape) {
  const FitRow& row = GetParam();
  VideoChannelRender channel(0);
  const BITMAPINFOHEADER format = yuy2Format(row.width, row.height);
  ASSERT_TRUE(channel.setFormat(&format));
  channel.setRect(1, row.rect);
  RECT fitted;
  // ASSERT, because fitted is not initialised and comparing it after a refusal would read
  // indeterminate values.
  ASSERT_TRUE(channel.getFittedRect(&fitted));
  EXPECT_EQ(fitted, row.fitted);
}

INSTANTIATE_TEST_SUITE_P(Pictures, FittedRectTest,
                         ::testing::Values(FitRow{1920, 1080, {0, 0, 1280, 720}, {0, 0, 1280, 720}},
                                           FitRow{3840, 2160, {10, 20, 650, 500}, {10, 80, 650, 440}},
                                           FitRow{704, 576, {0, 0, 300, 500}, {0, 127, 300, 372}},
                                           FitRow{640, 360, {0, 0, 312, 220}, {0, 22, 312, 197}},
                                           FitRow{640, 360, {0, 0, 800, 300}, {133, 0, 666, 300}},
                                           FitRow{1080, 1080, {0, 0, 1280, 720}, {280, 0, 1000, 720}},
                                           FitRow{1000, 1000, {0, 0, 300, 500}, {0, 100, 300, 400}},
                                           FitRow{2160, 2160, {5, 7, 106, 58}, {30, 7, 81, 58}},
                                           FitRow{2160, 2160, {0, 0, 3840, 2160}, {840, 0, 3000, 2160}}));

struct GuideRow {
  const char* name;
  int width;
  int height;
  RECT rect;
  // In picture pixels. They follow from the format alone: the two 4K rows differ in rect but share
  // their sources.
  std::array<RECT, 5> sources;  // top left, top right, bottom left, bottom right, centre
  // In the coordinates of rect. Corner parts are pinned to its corners, the fifth is centred on
  // it, all about twice the source size. The doubling does not follow the lowered edges: FullHd's
  // left corners are 212 wide, their targets 422.
  std::array<RECT, 5> targets;
};

class GuideGeometryTest : public ::testing::TestWithParam<GuideRow> {};

TEST_P(GuideGeometryTest, PlacesTheFiveParts) {
  const GuideRow& row = GetParam();
  VideoChannelRender channel(0);
  const BITMAPINFOHEADER format = yuy2Format(row.width, row.height);
  ASSERT_TRUE(channel.setFormat(&format));
  channel.setRect(1, row.rect);
  channel.computeGuide();
  for (std::size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(channel.guideSources()[i], row.sources[i]) << "source " << i;
    EXPECT_EQ(channel.guideTargets()[i], row.targets[i]) << "target " << i;
  }
}

// Targets are expected unclipped. In the offset rect, 720 high, a corner part is 2 * 486 = 972
// high, so the bottom ones start at 770 - 972 = -202. Only left and right edges are made even,
// since a YUY2 pair shares its chroma between two pixels of one line; the FullHd centre keeps its
// odd top of 453.
INSTANTIATE_TEST_SUITE_P(Pictures, GuideGeometryTest,
                         ::testing::Values(
                             // 4K: the 0.2 / 0.25 centre and the 0.76, 0.85, 0.55, 0.4 corners.
                             GuideRow{"Uhd",
                                      3840,
                                      2160,
                                      {0, 0, 1920, 1080},
                                      {RECT{460, 162, 864, 648}, RECT{2976, 162, 3380, 648}, RECT{460, 1512, 864, 1998},
                                       RECT{2976, 1512, 3380, 1998}, RECT{1536, 810, 2304, 1350}},
                                      {RECT{0, 0, 808, 972}, RECT{1112, 0, 1920, 972}, RECT{0, 108, 808, 1080},
                                       RECT{1112, 108, 1920, 1080}, RECT{192, 0, 1728, 1080}}},
                             GuideRow{"UhdInAnOffsetRect",
                                      3840,
                                      2160,
                                      {100, 50, 1380, 770},
                                      {RECT{460, 162, 864, 648}, RECT{2976, 162, 3380, 648}, RECT{460, 1512, 864, 1998},
                                       RECT{2976, 1512, 3380, 1998}, RECT{1536, 810, 2304, 1350}},
                                      {RECT{100, 50, 908, 1022}, RECT{572, 50, 1380, 1022}, RECT{100, -202, 908, 770},
                                       RECT{572, -202, 1380, 770}, RECT{-28, -130, 1508, 950}}},
                             // Odd edges are lowered to a pixel pair.
                             GuideRow{"FullHd",
                                      1920,
                                      1080,
                                      {0, 0, 1920, 1080},
                                      {RECT{152, 70, 364, 232}, RECT{1556, 70, 1766, 232}, RECT{152, 848, 364, 1010},
                                       RECT{1556, 848, 1766, 1010}, RECT{816, 453, 1104, 594}},
                                      {RECT{0, 0, 422, 324}, RECT{1498, 0, 1920, 324}, RECT{0, 756, 422, 1080},
                                       RECT{1498, 756, 1920, 1080}, RECT{672, 399, 1248, 681}}},
                             GuideRow{"Hd",
                                      1280,
                                      720,
                                      {0, 0, 640, 360},
                                      {RECT{102, 46, 242, 154}, RECT{1036, 46, 1178, 154}, RECT{102, 566, 242, 674},
                                       RECT{1036, 566, 1178, 674}, RECT{544, 302, 736, 396}},
                                      {RECT{0, 0, 282, 216}, RECT{358, 0, 640, 216}, RECT{0, 144, 282, 360},
                                       RECT{358, 144, 640, 360}, RECT{128, 86, 512, 274}}}),
                         [](const auto& row) { return std::string(row.param.name); });

struct LayoutRow {
  int channelCount;
  RECT rect;
  int channel;
  bool placed;
  RECT expected;
};

class LayoutTest : public ::testing::TestWithParam<LayoutRow> {};

TEST_P(LayoutTest, GivesEachChannelItsPart) {
  const LayoutRow& row = GetParam();
  VideoRender render;
  render.setChannelCount(row.channelCount);
  render.init(1, row.rect);
  VideoLayout layout(&render);
  // Values no row expects, so a call that reports success without writing the rectangle fails the
  // comparison.
  RECT out{-1, -1, -1, -1};
  EXPECT_EQ(layout.getChannelRect(row.channel, &out), row.placed);
  if (row.placed) {
    EXPECT_EQ(out, row.expected);
  }
}

// With a count of 4, channel 0 gets the whole rectangle, as with a count of 1; with 2 the width is
// halved. For 1281 the half is 640, and channel 1 sits against the right edge, from 1281 - 640 =
// 641. An index equal to the count is refused.
INSTANTIATE_TEST_SUITE_P(Counts, LayoutTest,
                         ::testing::Values(LayoutRow{1, {0, 0, 1280, 720}, 0, true, {0, 0, 1280, 720}},
                                           LayoutRow{1, {0, 0, 1280, 720}, 1, false, {}},
                                           LayoutRow{4, {0, 0, 1280, 720}, 0, true, {0, 0, 1280, 720}},
                                           LayoutRow{2, {0, 0, 1280, 720}, 0, true, {0, 0, 640, 720}},
                                           LayoutRow{2, {0, 0, 1281, 720}, 1, true, {641, 0, 1281, 720}},
                                           LayoutRow{2, {0, 0, 1281, 720}, 2, false, {}}));

// The parameterised tests run as Counts/LayoutTest, so this plain TEST of the same name does not
// clash with their fixture.
TEST(LayoutTest, RefusesWithoutARenderer) {
  VideoLayout layout(nullptr);
  RECT out;
  EXPECT_FALSE(layout.getChannelRect(0, &out));
}

}  // namespace
