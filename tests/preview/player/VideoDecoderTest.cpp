#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "LogCapture.h"
#include "player/ClipMaker.h"
#include "preview/player/DvrH264Decoder.h"
#include "preview/player/VideoDecoder.h"

namespace {

struct Picture {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint32_t length = 0;
  std::uint64_t index = 0;
  std::vector<std::uint8_t> data;
};

// A key frame of the given decode type over bytes, which must outlive it.
_input_frameInfo keyFrameRecord(std::uint32_t decodeType, const std::vector<std::uint8_t>& bytes) {
  _input_frameInfo record;
  record.keyFrame = 1;
  record.decodeType = decodeType;
  record.data = bytes.data();
  record.dataLength = static_cast<std::uint32_t>(bytes.size());
  return record;
}

// Feeds the frames one by one through the queue, then takes what the codec still holds.
std::vector<Picture> decodeAll(VideoDecoder& decoder, const std::vector<ClipMaker::Frame>& frames,
                               std::uint32_t decodeType, std::size_t skipFrame = static_cast<std::size_t>(-1)) {
  std::vector<Picture> pictures;
  _decode_frameInfo out;
  auto take = [&] {
    EXPECT_EQ(out.data.size(), out.dataLength);
    pictures.push_back({out.width, out.height, out.dataLength, out.headerWord64, out.data});
  };
  for (std::size_t i = 0; i < frames.size(); ++i) {
    if (i == skipFrame) continue;
    const _input_frameInfo record = ClipMaker::inputRecord(frames[i], decodeType, i);
    decoder.inputFrame(&record);
    while (decoder.decodeNext(&out)) take();
  }
  while (decoder.drain(&out)) take();
  return pictures;
}

struct ClipRow {
  const char* name;
  std::uint32_t decodeType;
  const char* source;       // "testsrc" or a colour
  const char* pixelFormat;  // of the JPEG pictures
  int width;
  int height;
  int chromaWidthDivisor;
  int chromaHeightDivisor;
};

class VideoDecoderClipTest : public ::testing::TestWithParam<ClipRow> {};

// The decoded pictures have the clip's size, and their pixels are ffmpeg's own decode of the
// same data: luma byte for byte; chroma byte for byte where the decoder packs the planes itself
// (each line pair shares one chroma line), within a small tolerance where libswscale does.
TEST_P(VideoDecoderClipTest, DecodesToTheClipsSizeAndPixels) {
  const ClipRow& row = GetParam();
  constexpr int kFrames = 4;
  ClipMaker maker;
  ASSERT_TRUE(maker.valid());
  std::string error;
  std::vector<ClipMaker::Frame> frames;
  std::string referenceFile;
  if (row.decodeType == kDecodeTypeMjpeg) {
    frames = maker.makeJpegFrames(row.name, row.source, row.width, row.height, kFrames, row.pixelFormat, &error);
    referenceFile = maker.path(std::string(row.name) + "01.jpg");
  } else {
    referenceFile =
        maker.makeStream(row.name, row.decodeType, row.source, row.width, row.height, kFrames, kFrames, &error);
    ASSERT_FALSE(referenceFile.empty()) << error;
    frames = ClipMaker::splitStream(referenceFile, row.decodeType);
  }
  ASSERT_EQ(frames.size(), static_cast<std::size_t>(kFrames)) << error;
  EXPECT_TRUE(frames[0].keyFrame);

  VideoDecoder decoder;
  decoder.setRendererTakesYuy2(true);
  const std::vector<Picture> pictures = decodeAll(decoder, frames, row.decodeType);
  ASSERT_EQ(pictures.size(), static_cast<std::size_t>(kFrames));
  for (const Picture& picture : pictures) {
    EXPECT_EQ(picture.width, static_cast<std::uint32_t>(row.width));
    EXPECT_EQ(picture.height, static_cast<std::uint32_t>(row.height));
    EXPECT_EQ(picture.length, static_cast<std::uint32_t>(row.width * row.height * 2));
  }
  const BITMAPINFOHEADER format = decoder.getOutputFormat();
  EXPECT_EQ(format.biWidth, row.width);
  EXPECT_EQ(format.biHeight, row.height);
  EXPECT_EQ(format.biCompression, kFourCcYuy2);
  EXPECT_EQ(format.biBitCount, 16);

  const std::vector<std::uint8_t> planes = maker.referencePlanes(referenceFile, &error);
  const int chromaWidth = row.width / row.chromaWidthDivisor;
  const int chromaHeight = row.height / row.chromaHeightDivisor;
  const std::size_t lumaSize = static_cast<std::size_t>(row.width) * row.height;
  const std::size_t chromaSize = static_cast<std::size_t>(chromaWidth) * chromaHeight;
  ASSERT_EQ(planes.size(), lumaSize + 2 * chromaSize) << error;
  const std::uint8_t* refY = planes.data();
  const std::uint8_t* refU = refY + lumaSize;
  const std::uint8_t* refV = refU + chromaSize;
  const bool ownPacking = row.chromaWidthDivisor == 2;
  const std::vector<std::uint8_t>& yuy2 = pictures[0].data;
  int lumaMismatches = 0;
  int chromaMismatches = 0;
  for (int y = 0; y < row.height; ++y) {
    // Both lines of a pair take the chroma line of the pair's first line.
    const int chromaLine = (y & ~1) / (row.chromaHeightDivisor == 2 ? 2 : 1);
    for (int x = 0; x < row.width; ++x) {
      const std::uint8_t* pair = &yuy2[(static_cast<std::size_t>(y) * row.width + (x & ~1)) * 2];
      lumaMismatches += pair[(x & 1) * 2] != refY[static_cast<std::size_t>(y) * row.width + x];
      if ((x & 1) != 0) continue;
      const std::size_t chromaAt =
          static_cast<std::size_t>(chromaLine) * chromaWidth + (ownPacking ? x / 2 : static_cast<std::size_t>(x));
      const int tolerance = ownPacking ? 0 : 2;
      chromaMismatches += std::abs(pair[1] - refU[chromaAt]) > tolerance;
      chromaMismatches += std::abs(pair[3] - refV[chromaAt]) > tolerance;
    }
  }
  EXPECT_EQ(lumaMismatches, 0);
  EXPECT_EQ(chromaMismatches, 0);
}

INSTANTIATE_TEST_SUITE_P(Clips, VideoDecoderClipTest,
                         ::testing::Values(ClipRow{"h264", kDecodeTypeNone + 1, "testsrc", "", 160, 120, 2, 2},
                                           ClipRow{"h264solid", kDecodeTypeNone + 1, "0x4080C0", "", 64, 48, 2, 2},
                                           ClipRow{"h265", kDecodeTypeH265, "testsrc", "", 128, 96, 2, 2},
                                           ClipRow{"mjpeg420", kDecodeTypeMjpeg, "testsrc", "yuvj420p", 96, 64, 2, 2},
                                           ClipRow{"mjpeg422", kDecodeTypeMjpeg, "testsrc", "yuvj422p", 96, 64, 2, 1},
                                           ClipRow{"mjpeg444", kDecodeTypeMjpeg, "0x30A060", "yuvj444p", 64, 48, 1, 1}),
                         [](const ::testing::TestParamInfo<ClipRow>& row) { return std::string(row.param.name); });

// A camera that changes its resolution mid-stream: every picture comes in its own size, in a
// buffer of that size, and the output format follows.
TEST(VideoDecoderTest, FollowsAResolutionChangeMidStream) {
  ClipMaker maker;
  std::string error;
  const std::string small = maker.makeStream("small", 1, "testsrc", 64, 48, 3, 3, &error);
  const std::string large = maker.makeStream("large", 1, "testsrc", 320, 240, 3, 3, &error);
  ASSERT_FALSE(small.empty() || large.empty()) << error;
  std::vector<ClipMaker::Frame> frames = ClipMaker::splitStream(small, 1);
  const std::vector<ClipMaker::Frame> second = ClipMaker::splitStream(large, 1);
  frames.insert(frames.end(), second.begin(), second.end());
  ASSERT_EQ(frames.size(), 6u);

  VideoDecoder decoder;
  decoder.setRendererTakesYuy2(true);
  const std::vector<Picture> pictures = decodeAll(decoder, frames, 1);
  ASSERT_EQ(pictures.size(), 6u);
  for (std::size_t i = 0; i < pictures.size(); ++i) {
    const std::uint32_t width = i < 3 ? 64 : 320;
    const std::uint32_t height = i < 3 ? 48 : 240;
    EXPECT_EQ(pictures[i].width, width) << i;
    EXPECT_EQ(pictures[i].height, height) << i;
    EXPECT_EQ(pictures[i].length, width * height * 2) << i;
  }
  EXPECT_EQ(decoder.getOutputFormat().biWidth, 320);
  EXPECT_EQ(decoder.getOutputFormat().biSizeImage, 320u * 240u * 2u);
}

struct LostKeyRow {
  const char* name;
  std::uint32_t decodeType;
};

class VideoDecoderLostKeyTest : public ::testing::TestWithParam<LostKeyRow> {};

// Without its key frame, a group of pictures gives nothing; decoding starts again at the next
// key frame.
TEST_P(VideoDecoderLostKeyTest, StartsAtTheNextKeyFrame) {
  const LostKeyRow& row = GetParam();
  ClipMaker maker;
  std::string error;
  const std::string file = maker.makeStream(row.name, row.decodeType, "testsrc", 128, 96, 9, 3, &error);
  ASSERT_FALSE(file.empty()) << error;
  const std::vector<ClipMaker::Frame> frames = ClipMaker::splitStream(file, row.decodeType);
  ASSERT_EQ(frames.size(), 9u);
  for (std::size_t i = 0; i < frames.size(); ++i) EXPECT_EQ(frames[i].keyFrame, i % 3 == 0) << i;

  VideoDecoder decoder;
  decoder.setRendererTakesYuy2(true);
  const std::vector<Picture> pictures = decodeAll(decoder, frames, row.decodeType, 0);
  ASSERT_EQ(pictures.size(), 6u);
  for (std::size_t i = 0; i < pictures.size(); ++i) {
    EXPECT_EQ(pictures[i].index, i + 3);
    EXPECT_EQ(pictures[i].width, 128u);
  }
}

INSTANTIATE_TEST_SUITE_P(Codecs, VideoDecoderLostKeyTest,
                         ::testing::Values(LostKeyRow{"h264", 1}, LostKeyRow{"h265", kDecodeTypeH265}),
                         [](const ::testing::TestParamInfo<LostKeyRow>& row) { return std::string(row.param.name); });

class VideoDecoderBacklogTest : public ::testing::TestWithParam<LostKeyRow> {};

// With frames waiting, each picture is packed while the next frame decodes and comes out a call
// later; every picture still comes once, in order, with its own frame's record and pixels.
TEST_P(VideoDecoderBacklogTest, GivesEveryPictureOnceWithItsRecord) {
  const LostKeyRow& row = GetParam();
  ClipMaker maker;
  std::string error;
  const std::string file = maker.makeStream(row.name, row.decodeType, "testsrc", 128, 96, 8, 4, &error);
  ASSERT_FALSE(file.empty()) << error;
  const std::vector<ClipMaker::Frame> frames = ClipMaker::splitStream(file, row.decodeType);
  ASSERT_EQ(frames.size(), 8u);

  VideoDecoder one;
  one.setRendererTakesYuy2(true);
  const std::vector<Picture> expected = decodeAll(one, frames, row.decodeType);
  ASSERT_EQ(expected.size(), 8u);

  VideoDecoder decoder;
  decoder.setRendererTakesYuy2(true);
  for (std::size_t i = 0; i < frames.size(); ++i) {
    const _input_frameInfo record = ClipMaker::inputRecord(frames[i], row.decodeType, i);
    ASSERT_TRUE(decoder.inputFrame(&record));
  }
  std::vector<Picture> pictures;
  _decode_frameInfo out;
  int calls = 0;
  while (decoder.hasPendingWork() && calls++ < 100) {
    if (decoder.decodeNext(&out))
      pictures.push_back({out.width, out.height, out.dataLength, out.headerWord64, out.data});
  }
  while (decoder.drain(&out)) pictures.push_back({out.width, out.height, out.dataLength, out.headerWord64, out.data});
  ASSERT_EQ(pictures.size(), expected.size());
  for (std::size_t i = 0; i < pictures.size(); ++i) {
    EXPECT_EQ(pictures[i].index, i);
    EXPECT_EQ(pictures[i].length, 128u * 96u * 2u);
    EXPECT_TRUE(pictures[i].data == expected[i].data) << i;
  }
}

INSTANTIATE_TEST_SUITE_P(Codecs, VideoDecoderBacklogTest,
                         ::testing::Values(LostKeyRow{"h264", 1}, LostKeyRow{"h265", kDecodeTypeH265}),
                         [](const ::testing::TestParamInfo<LostKeyRow>& row) { return std::string(row.param.name); });

// Audio frames of the device stream are refused at the door, never queued for a video codec.
TEST(VideoDecoderTest, RefusesAudioAndUnknownKinds) {
  VideoDecoder decoder;
  const std::vector<std::uint8_t> bytes(160, 0xD5);
  for (std::uint8_t kind : {frameKindForMedia(1), std::uint8_t{3}, std::uint8_t{8}}) {
    _input_frameInfo record;
    record.frameKind = kind;
    record.keyFrame = 1;
    record.data = bytes.data();
    record.dataLength = static_cast<std::uint32_t>(bytes.size());
    EXPECT_FALSE(decoder.inputFrame(&record)) << int(kind);
  }
  EXPECT_EQ(decoder.queuedFrames(), 0u);
  EXPECT_EQ(frameKindForMedia(0), kFrameKindVideo);
}

// Passed-through records keep their bytes; a format record gives exactly 40 bytes, and one
// shorter than that gives nothing.
TEST(VideoDecoderTest, PassesRecordsOfOtherKindsThrough) {
  VideoDecoder decoder;
  const std::vector<std::uint8_t> bytes(64, 0x5A);
  struct Row {
    std::uint8_t kind;
    std::uint32_t length;
    bool result;
    std::uint32_t outLength;
  };
  for (const Row& row : {Row{1, 64, true, 64}, Row{7, 3, true, 3}, Row{6, 64, true, 40}, Row{6, 39, false, 0}}) {
    _input_frameInfo record;
    record.frameKind = row.kind;
    record.headerWord64 = 77;
    record.data = bytes.data();
    record.dataLength = row.length;
    _decode_frameInfo out;
    EXPECT_EQ(decoder.decodeFrame(&record, &out), row.result) << int(row.kind);
    if (!row.result) continue;
    EXPECT_EQ(out.dataLength, row.outLength);
    EXPECT_EQ(out.data, std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + row.outLength));
    EXPECT_EQ(out.headerWord64, 77u);
  }
}

// A renderer without YUY2 gets bottom-up RGB24 pictures of 24-bit size.
TEST(VideoDecoderTest, GivesRgb24ToARendererWithoutYuy2) {
  ClipMaker maker;
  std::string error;
  const std::string file = maker.makeStream("rgb", 1, "testsrc", 64, 48, 2, 2, &error);
  ASSERT_FALSE(file.empty()) << error;
  const std::vector<ClipMaker::Frame> frames = ClipMaker::splitStream(file, 1);
  VideoDecoder yuy2Decoder;
  yuy2Decoder.setRendererTakesYuy2(true);
  VideoDecoder rgbDecoder;
  const std::vector<Picture> yuy2 = decodeAll(yuy2Decoder, frames, 1);
  const std::vector<Picture> rgb = decodeAll(rgbDecoder, frames, 1);
  ASSERT_EQ(yuy2.size(), 2u);
  ASSERT_EQ(rgb.size(), 2u);
  EXPECT_EQ(rgb[0].length, 64u * 48u * 3u);
  EXPECT_EQ(rgbDecoder.getOutputFormat().biBitCount, 24);
  EXPECT_EQ(rgbDecoder.getOutputFormat().biCompression, 0u);
  std::vector<std::uint8_t> expected(64 * 48 * 3);
  DvrH264Decoder(1).convertToRgb24(yuy2[0].data.data(), 64, 48, expected.data());
  EXPECT_EQ(rgb[0].data, expected);
}

TEST(VideoDecoderTest, ConvertsYuy2ToBottomUpBgr) {
  // Line 0: grey 100; line 1: Y 50 with strong blue-difference chroma.
  const std::vector<std::uint8_t> yuy2 = {100, 128, 100, 128, 50, 200, 50, 128};
  std::vector<std::uint8_t> out(2 * 2 * 3);
  DvrH264Decoder(1).convertToRgb24(yuy2.data(), 2, 2, out.data());
  // First output line is the last source line: B = 50 + 1.779 * 72 clamps to 178, G = 50 - 0.3455 * 72.
  EXPECT_EQ(out[0], 178);
  EXPECT_EQ(out[1], 25);
  EXPECT_EQ(out[2], 50);
  EXPECT_EQ(std::vector<std::uint8_t>(out.begin() + 6, out.end()), std::vector<std::uint8_t>(6, 100));
}

// A frame of another decode type makes the codec of that type; a new codec starts at a key
// frame.
TEST(VideoDecoderTest, SwitchesCodecByDecodeType) {
  ClipMaker maker;
  std::string error;
  const std::string file = maker.makeStream("switch", 1, "testsrc", 64, 48, 3, 3, &error);
  const std::vector<ClipMaker::Frame> jpeg = maker.makeJpegFrames("switch", "testsrc", 96, 64, 1, "yuvj420p", &error);
  ASSERT_FALSE(file.empty() || jpeg.empty()) << error;
  const std::vector<ClipMaker::Frame> h264 = ClipMaker::splitStream(file, 1);
  VideoDecoder decoder;
  decoder.setRendererTakesYuy2(true);
  decoder.setDecodeThreads(1);
  _decode_frameInfo out;
  _input_frameInfo record = ClipMaker::inputRecord(h264[0], 1, 0);
  EXPECT_TRUE(decoder.decodeFrame(&record, &out));
  EXPECT_EQ(out.width, 64u);
  record = ClipMaker::inputRecord(jpeg[0], kDecodeTypeMjpeg, 1);
  EXPECT_TRUE(decoder.decodeFrame(&record, &out));
  EXPECT_EQ(out.width, 96u);
  EXPECT_EQ(decoder.getInputFormat().biCompression, kFourCcMjpeg);
  record = ClipMaker::inputRecord(h264[1], 1, 2);
  EXPECT_FALSE(decoder.decodeFrame(&record, &out));
  record = ClipMaker::inputRecord(h264[0], 1, 3);
  EXPECT_TRUE(decoder.decodeFrame(&record, &out));
  EXPECT_EQ(out.width, 64u);
}

// Damaged data gives no picture and no fault.
TEST(VideoDecoderTest, SurvivesGarbage) {
  for (std::uint32_t type : {1u, std::uint32_t{kDecodeTypeH265}, std::uint32_t{kDecodeTypeMjpeg}}) {
    VideoDecoder decoder;
    std::vector<std::uint8_t> bytes(4096);
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 131 + (i >> 3));
    bytes[0] = 0;
    bytes[1] = 0;
    bytes[2] = 1;
    const _input_frameInfo record = keyFrameRecord(type, bytes);
    _decode_frameInfo out;
    for (int i = 0; i < 3; ++i) EXPECT_FALSE(decoder.decodeFrame(&record, &out)) << "type " << type << ", frame " << i;
    // Nor does the end of the stream bring one out of what the codec held back; bounded, so that
    // a drain that never ends fails here instead of hanging.
    int drained = 0;
    while (drained < 8 && decoder.drain(&out)) ++drained;
    EXPECT_EQ(drained, 0) << "type " << type;
  }
}

// A stream whose frames keep failing writes one warning per interval, with the count held back,
// not one per frame.
TEST(VideoDecoderTest, RepeatedFailuresAreLoggedOncePerIntervalWithACount) {
  testsupport::LogCapture log(2);
  VideoDecoder decoder;
  decoder.setRendererTakesYuy2(true);
  // A broken MJPEG picture: a start of image and then nothing a decoder can read.
  std::vector<std::uint8_t> bytes = {0xFF, 0xD8, 0xFF, 0xC0, 0x00, 0x02};
  bytes.resize(256, 0x11);
  const _input_frameInfo record = keyFrameRecord(kDecodeTypeMjpeg, bytes);
  _decode_frameInfo out;
  constexpr int kFrames = 200;
  for (int i = 0; i < kFrames; ++i) decoder.decodeFrame(&record, &out);
  int warnings = 0;
  for (const std::string& line : log.lines()) warnings += line.find("decoding a frame") != std::string::npos ? 1 : 0;
  EXPECT_GE(warnings, 1);
  EXPECT_LE(warnings, 2);
}

}  // namespace
