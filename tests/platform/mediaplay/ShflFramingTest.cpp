/*
 * Builds framed media buffers and reads them back through two independent readers, the framing's
 * own parser and the frame container, which must agree on every field compared. A table of frames
 * covers video and audio, with and without the info part, and payloads that need padding or are
 * empty. Each buffer is then offered again at shorter lengths, and a second test changes single
 * bytes of a good one; all of these must be refused.
 */
#include <gtest/gtest.h>

#include <numeric>

#include "core/media/CFrameDataEx.h"
#include "platform/mediaplay/ShflFraming.h"

namespace {

struct RoundTripRow {
  const char* name;
  ShflFraming::FrameType type;
  bool hasInfo;
  std::size_t payload;
  std::size_t bufferSize;   // 44-byte stream head, 24-byte frame head, 12-byte info, payload to 4 bytes
  int frameLengthField;     // what the frame head says of its frame: head, info and padded payload
};

class ShflRoundTrip : public ::testing::TestWithParam<RoundTripRow> {};

// For KeyVideo, the 1001 payload bytes are padded to 1004. With the 44, 24 and 12 byte heads the
// buffer has 1084 bytes, and the frame length is 24 + 12 + 1004 = 1040, without the stream head.
TEST_P(ShflRoundTrip, ReaderSeesWhatTheWriterWrote) {
  const RoundTripRow& row = GetParam();
  std::vector<std::uint8_t> payload(row.payload);
  // Counts up from 7 and wraps after 255, so a payload read from a shifted position would not
  // compare equal.
  std::iota(payload.begin(), payload.end(), std::uint8_t{7});
  ShflFraming::Frame frame;
  // Video and audio fields are all filled in for every row; the type and the info flag decide
  // which of them are checked after reading.
  frame.type = row.type;
  frame.hasInfo = row.hasInfo;
  frame.fourCc = ShflFraming::kFourCcHevc;
  frame.width = 1920;
  frame.height = 1080;
  frame.audioCodec = ShflFraming::kAudioCodecUlaw;
  frame.bitsPerSample = 8;
  frame.sampleRate = 8000;
  frame.fileTime = 0x01DB123456789ABCull;
  const auto buffer = ShflFraming::build(frame, payload.data(), payload.size());
  ASSERT_EQ(buffer.size(), row.bufferSize);
  // The flag sits where every reader looks for it.
  EXPECT_EQ(buffer[ShflFraming::kInfoFlagOffset], row.hasInfo ? 1 : 0);
  // The low 16 bits of the frame length, low byte first: 1040 is stored as 0x10, 0x04.
  EXPECT_EQ(buffer[24] | buffer[25] << 8, row.frameLengthField);

  ShflFraming::Frame read;
  ASSERT_TRUE(ShflFraming::parse(buffer.data(), buffer.size(), read));
  EXPECT_EQ(read.type, row.type);
  EXPECT_EQ(read.hasInfo, row.hasInfo);
  EXPECT_EQ(read.fileTime, frame.fileTime);
  // Must hold before the comparison below, which reads as many bytes behind read.payload as were
  // written.
  ASSERT_EQ(read.payloadLength, row.payload);
  EXPECT_TRUE(std::equal(payload.begin(), payload.end(), read.payload));
  if (row.hasInfo && row.type == ShflFraming::kVideo) {
    EXPECT_EQ(read.fourCc, ShflFraming::kFourCcHevc);
    EXPECT_EQ(read.width, 1920);
    EXPECT_EQ(read.height, 1080);
  } else if (row.hasInfo) {
    EXPECT_EQ(read.audioCodec, ShflFraming::kAudioCodecUlaw);
    EXPECT_EQ(read.sampleRate, 8000);
  }
  // The frame container reads the same fields where the writer put them.
  CFrameDataEx container(const_cast<std::uint8_t*>(buffer.data()), static_cast<std::uint32_t>(buffer.size()), false);
  EXPECT_EQ(container.GetInfoFlag(), row.hasInfo ? 1 : 0);
  EXPECT_EQ(container.GetStreamKind(), 0);
  EXPECT_EQ(container.GetFrameType(), row.type);
  EXPECT_EQ(container.GetPayloadLength(), row.payload);
  // The same address, not just equal bytes: both readers point into the buffer, so it has to
  // outlive them.
  EXPECT_EQ(container.GetPayload(), read.payload);
  EXPECT_EQ(container.GetFrameInfo() != nullptr, row.hasInfo);
  // Every cut short of the payload's end is refused, never read past.
  const std::size_t padding = (4 - row.payload % 4) % 4;
  for (std::size_t cut = 0; cut + padding < buffer.size(); ++cut) {
    ShflFraming::Frame partial;
    EXPECT_FALSE(ShflFraming::parse(buffer.data(), cut, partial)) << "cut at " << cut;
  }
}

INSTANTIATE_TEST_SUITE_P(Frames, ShflRoundTrip,
                         ::testing::Values(RoundTripRow{"KeyVideo", ShflFraming::kVideo, true, 1001, 1084, 1040},
                                           RoundTripRow{"Video", ShflFraming::kVideo, false, 1000, 1068, 1024},
                                           RoundTripRow{"Audio", ShflFraming::kAudio, true, 164, 244, 200},
                                           RoundTripRow{"Empty", ShflFraming::kVideo, false, 0, 68, 24}),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(ShflFraming, RefusesForeignAndInconsistentBuffers) {
  const std::uint8_t payload[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  ShflFraming::Frame frame;
  frame.hasInfo = true;
  const auto good = ShflFraming::build(frame, payload, sizeof payload);
  struct Row {
    const char* name;
    std::size_t offset;
    std::uint8_t value;
  };
  // Each row changes one byte of a buffer that is otherwise good, so the refusal can only come
  // from that field.
  const std::vector<Row> rows = {
      {"magic", 0, 'X'},
      {"flag without info", ShflFraming::kInfoFlagOffset, 0},
      {"info length", ShflFraming::kFrameHeadOffset + 1, 5},
      {"frame type", ShflFraming::kFrameHeadOffset, 9},
      {"payload length", ShflFraming::kFrameHeadOffset + 5, 0x10},
  };
  for (const Row& row : rows) {
    // Works on a copy, so the changes do not add up from row to row.
    auto bad = good;
    bad[row.offset] = row.value;
    ShflFraming::Frame read;
    EXPECT_FALSE(ShflFraming::parse(bad.data(), bad.size(), read)) << row.name;
  }
  // Only 8 bytes stand behind the pointer, so the length has to be refused before anything is
  // copied. The refusal is an empty buffer.
  EXPECT_TRUE(ShflFraming::build(frame, payload, ShflFraming::kMaxPayload + 1).empty());
}

}  // namespace
