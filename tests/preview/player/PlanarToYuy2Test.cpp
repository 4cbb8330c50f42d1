#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <vector>

#include "preview/player/PictureBandWorkers.h"
#include "preview/player/PlanarToYuy2.h"

namespace {

struct PlanarRow {
  int width;
  int height;
  int chromaLinesPerPair;
  int bands;
};

// A planar picture whose every sample tells its plane, line and column apart.
struct PlanarPicture {
  PlanarPicture(int width, int height, int chromaLinesPerPair) {
    const int chromaWidth = (width + 1) / 2;
    const int chromaLines = ((height + 1) / 2) * chromaLinesPerPair;
    yStride = width + 7;  // strides wider than the picture, as decoders give them
    chromaStride = chromaWidth + 5;
    y.resize(static_cast<std::size_t>(yStride) * height);
    u.resize(static_cast<std::size_t>(chromaStride) * chromaLines);
    v.resize(u.size());
    for (std::size_t i = 0; i < y.size(); ++i) y[i] = static_cast<std::uint8_t>(i * 7 + 1);
    for (std::size_t i = 0; i < u.size(); ++i) u[i] = static_cast<std::uint8_t>(i * 13 + 2);
    for (std::size_t i = 0; i < v.size(); ++i) v[i] = static_cast<std::uint8_t>(i * 29 + 3);
    picture.y = y.data();
    picture.u = u.data();
    picture.v = v.data();
    picture.yStride = yStride;
    picture.chromaStride = chromaStride;
    picture.width = width;
    picture.height = height;
    picture.chromaLinesPerPair = chromaLinesPerPair;
  }
  int yStride;
  int chromaStride;
  std::vector<std::uint8_t> y, u, v;
  PlanarToYuy2::Picture picture;
};

class PlanarToYuy2BandTest : public ::testing::TestWithParam<PlanarRow> {};

// Packing in bands, at once on helper threads, gives the picture the single pass gives, which
// follows the pairing rule sample by sample.
TEST_P(PlanarToYuy2BandTest, BandsGiveTheSinglePassPicture) {
  const PlanarRow& row = GetParam();
  PlanarPicture source(row.width, row.height, row.chromaLinesPerPair);
  const std::size_t size = PlanarToYuy2::outputSize(row.width, row.height);
  std::vector<std::uint8_t> single(size, 0xEE);
  PlanarToYuy2::convert(source.picture, single.data());

  const int outLine = PlanarToYuy2::outputWidth(row.width) * 2;
  for (int line = 0; line < row.height; ++line) {
    const int chromaLine = (line / 2) * row.chromaLinesPerPair;
    for (int x = 0; x < PlanarToYuy2::outputWidth(row.width); ++x) {
      const std::uint8_t* pixel = single.data() + line * outLine + (x / 2) * 4;
      const int lumaX = x < row.width ? x : row.width - 1;
      ASSERT_EQ(pixel[(x & 1) * 2], source.y[line * source.yStride + lumaX]) << line << "," << x;
      ASSERT_EQ(pixel[1], source.u[chromaLine * source.chromaStride + x / 2]) << line << "," << x;
      ASSERT_EQ(pixel[3], source.v[chromaLine * source.chromaStride + x / 2]) << line << "," << x;
    }
  }

  std::vector<std::uint8_t> banded(size + 16, 0xEE);
  // An unaligned target takes the ordinary stores; the aligned one above the streaming ones.
  std::uint8_t* target = banded.data() + 1;
  PictureBandWorkers workers(row.bands);
  workers.start([&](int band, int count) { PlanarToYuy2::convertBand(source.picture, target, band, count); });
  workers.wait();
  EXPECT_EQ(std::vector<std::uint8_t>(target, target + size), single);
  EXPECT_EQ(banded[0], 0xEE);
  EXPECT_EQ(banded[size + 1], 0xEE);
}

INSTANTIATE_TEST_SUITE_P(Sizes, PlanarToYuy2BandTest,
                         ::testing::Values(PlanarRow{64, 48, 1, 4}, PlanarRow{33, 17, 1, 3}, PlanarRow{48, 31, 2, 4},
                                           PlanarRow{18, 2, 1, 7}, PlanarRow{1, 1, 1, 2}, PlanarRow{130, 66, 2, 1}));

// Rounds of work follow each other on the same helpers, every band once a round.
TEST(PictureBandWorkersTest, RunsEveryBandOnceARound) {
  PictureBandWorkers workers(4);
  std::vector<std::atomic<int>> calls(4);
  for (int round = 0; round < 50; ++round) {
    workers.start([&](int band, int count) {
      EXPECT_EQ(count, 4);
      ++calls[static_cast<std::size_t>(band)];
    });
    workers.wait();
    for (const auto& count : calls) ASSERT_EQ(count.load(), round + 1);
  }
  workers.wait();  // nothing started: returns at once
}

}  // namespace
