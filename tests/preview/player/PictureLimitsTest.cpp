/*
 * Checks that a stream larger than PictureLimits allows yields no picture and sets the decoder's
 * pictureTooLarge flag, while one within the limits decodes in full. The limits are a shared
 * setting that the tests change through setCurrent, so the fixture puts the defaults back after
 * each test. Clips come from ClipMaker, and decodeClip pushes them through a fresh VideoDecoder.
 * The table covers width, height and pixel count one at a time; the last test uses a real 8192 x
 * 8192 stream under the default limits.
 */
#include <gtest/gtest.h>
#include <malloc.h>

#include "player/ClipMaker.h"
#include "preview/player/PictureLimits.h"
#include "preview/player/VideoDecoder.h"

namespace {

// Restores the setting whatever the test did.
class PictureLimitsTest : public ::testing::Test {
 protected:
  void TearDown() override { PictureLimits::setCurrent(PictureLimits{}); }
};

struct Outcome {
  int pictures = 0;
  bool tooLarge = false;
};

// Each frame is decoded as soon as it is queued, then drain takes what the codec still holds;
// without it the count could fall short of the frames. The flag is read last, when the whole clip
// has gone through.
Outcome decodeClip(const std::vector<ClipMaker::Frame>& frames, std::uint32_t decodeType) {
  VideoDecoder decoder;
  decoder.setRendererTakesYuy2(true);
  Outcome outcome;
  _decode_frameInfo out;
  for (std::size_t i = 0; i < frames.size(); ++i) {
    const _input_frameInfo record = ClipMaker::inputRecord(frames[i], decodeType, i);
    decoder.inputFrame(&record);
    while (decoder.decodeNext(&out)) ++outcome.pictures;
  }
  while (decoder.drain(&out)) ++outcome.pictures;
  outcome.tooLarge = decoder.pictureTooLarge();
  return outcome;
}

// Both the sides and the area matter: 16384 x 16 has only 262,144 pixels, far fewer than 3840 x
// 2160, and is still refused for its width.
TEST_F(PictureLimitsTest, DefaultTakesTheProgramsCameras) {
  const PictureLimits limits;
  EXPECT_TRUE(limits.allows(3840, 2160));
  EXPECT_TRUE(limits.allows(4096, 2160));
  EXPECT_TRUE(limits.allows(4000, 3000));
  EXPECT_TRUE(limits.allows(4096, 3072));
  EXPECT_FALSE(limits.allows(8192, 8192));
  EXPECT_FALSE(limits.allows(16384, 16));
  EXPECT_FALSE(limits.allows(4096, 4096));
}

struct LimitRow {
  const char* name;
  std::uint32_t decodeType;
  PictureLimits limits;
  bool refused;
};

// Deriving from the fixture brings its TearDown along, so one row's limits don't reach the next.
class PictureLimitsTable : public PictureLimitsTest, public ::testing::WithParamInterface<LimitRow> {};

TEST_P(PictureLimitsTable, AStreamBeyondTheSettingGivesNoPicture) {
  const LimitRow& row = GetParam();
  ClipMaker clips;
  std::string error;
  const std::string file = clips.makeStream("clip", row.decodeType, "testsrc", 320, 240, 6, 3, &error);
  ASSERT_FALSE(file.empty()) << error;
  // Set before decodeClip creates its decoder, so the limits hold from the first frame.
  PictureLimits::setCurrent(row.limits);
  const Outcome outcome = decodeClip(ClipMaker::splitStream(file, row.decodeType), row.decodeType);
  EXPECT_EQ(outcome.tooLarge, row.refused);
  if (row.refused) {
    EXPECT_EQ(outcome.pictures, 0);
  } else {
    // All six encoded frames must come out, those held back until the drain included.
    EXPECT_EQ(outcome.pictures, 6);
  }
}

// Each refusing row breaks just one limit for the 320 x 240 clip: width 320 over 256, height 240
// over 200, or 76,800 pixels over 320 * 200 = 64,000. The other two values leave ample room, so a
// refusal points to one check.
INSTANTIATE_TEST_SUITE_P(
    Limits, PictureLimitsTable,
    ::testing::Values(LimitRow{"H264Default", kDecodeTypeNone, PictureLimits{}, false},
                      LimitRow{"H264TooWide", kDecodeTypeNone, PictureLimits{256, 8192, 1u << 24}, true},
                      LimitRow{"H264TooHigh", kDecodeTypeNone, PictureLimits{8192, 200, 1u << 24}, true},
                      LimitRow{"H264TooManyPixels", kDecodeTypeNone, PictureLimits{8192, 8192, 320 * 200}, true},
                      LimitRow{"H265Default", kDecodeTypeH265, PictureLimits{}, false},
                      LimitRow{"H265TooManyPixels", kDecodeTypeH265, PictureLimits{8192, 8192, 320 * 200}, true}),
    [](const auto& row) { return std::string(row.param.name); });

// A camera whose parameter sets claim 8192 x 8192 must not make the decoder size anything for it.
TEST_F(PictureLimitsTest, AnOversizedStreamAllocatesNothingLarge) {
  // With a key interval of 1 both frames are key frames and carry the parameter sets, so the
  // decoder meets the large size twice.
  ClipMaker clips;
  std::string error;
  const std::string file = clips.makeStream("huge", kDecodeTypeNone, "0x202020", 8192, 8192, 2, 1, &error);
  ASSERT_FALSE(file.empty()) << error;
  const auto frames = ClipMaker::splitStream(file, kDecodeTypeNone);
  ASSERT_FALSE(frames.empty());
  // Read after the clip is loaded, so the frames' own bytes are not in the difference.
  const std::size_t before = mallinfo2().uordblks;
  // Starting at before and only ever rising keeps the unsigned peak - before from wrapping below
  // zero.
  std::size_t peak = before;
  {
    VideoDecoder decoder;
    decoder.setRendererTakesYuy2(true);
    _decode_frameInfo out;
    int pictures = 0;
    for (std::size_t i = 0; i < frames.size(); ++i) {
      const _input_frameInfo record = ClipMaker::inputRecord(frames[i], kDecodeTypeNone, i);
      decoder.inputFrame(&record);
      while (decoder.decodeNext(&out)) ++pictures;
      peak = std::max(peak, mallinfo2().uordblks);
    }
    EXPECT_EQ(pictures, 0);
    EXPECT_TRUE(decoder.pictureTooLarge());
  }
  // One picture of that size alone is 96 MiB; the queued frames are a few KiB.
  EXPECT_LT(peak - before, std::size_t{16} << 20);
}

}  // namespace
