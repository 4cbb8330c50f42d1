// The engine's codec table and its one-frame calls.

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <vector>

#include "platform/voice/G711.h"
#include "platform/voice/HiVoice.h"

namespace {

struct CodecRow {
  int id;
  HiVoiceCodec codec;
};

// The ids sit on both sides of each border between accepted and refused runs, such as 7 and 8, 34
// and 35, or 96 and 97. 257 is 256 + 1: cut down to one byte it would pass for id 1, so it has to
// be refused at full width.
const std::vector<CodecRow> kCodecRows = {
    {-1, HiVoiceCodec::kRefused},      {0, HiVoiceCodec::kRefused},     {1, HiVoiceCodec::kAlaw},
    {2, HiVoiceCodec::kMulaw},         {3, HiVoiceCodec::kUnavailable}, {7, HiVoiceCodec::kUnavailable},
    {8, HiVoiceCodec::kRefused},       {34, HiVoiceCodec::kRefused},    {35, HiVoiceCodec::kUnavailable},
    {39, HiVoiceCodec::kUnavailable},  {40, HiVoiceCodec::kRefused},    {64, HiVoiceCodec::kRefused},
    {65, HiVoiceCodec::kAlaw},         {66, HiVoiceCodec::kMulaw},      {68, HiVoiceCodec::kUnavailable},
    {69, HiVoiceCodec::kRefused},      {96, HiVoiceCodec::kRefused},    {97, HiVoiceCodec::kLinear16},
    {100, HiVoiceCodec::kUnavailable}, {101, HiVoiceCodec::kRefused},   {257, HiVoiceCodec::kRefused},
};

TEST(HiVoiceTest, ResetFollowsTheCodecTable) {
  for (const CodecRow& row : kCodecRows) {
    EXPECT_EQ(hiVoiceCodecOf(row.id), row.codec) << "id " << row.id;
    HiVoiceState encoder;
    HiVoiceState decoder;
    // Both states first hold codec 1, so that a refused id has a known codec to leave in place.
    ASSERT_EQ(HI_VOICE_EncReset(&encoder, 1), kHiVoiceOk);
    ASSERT_EQ(HI_VOICE_DecReset(&decoder, 1), kHiVoiceOk);
    // An unavailable codec still resets without error and its id is stored; the frame calls are
    // what turn it down, as the "codec not carried" row below shows.
    const int expected = row.codec == HiVoiceCodec::kRefused ? kHiVoiceUnknownCodec : kHiVoiceOk;
    EXPECT_EQ(HI_VOICE_EncReset(&encoder, row.id), expected) << "id " << row.id;
    EXPECT_EQ(HI_VOICE_DecReset(&decoder, row.id), expected) << "id " << row.id;
    // A refused id leaves the codec the state had.
    const int expectedId = row.codec == HiVoiceCodec::kRefused ? 1 : row.id;
    EXPECT_EQ(encoder.codecId, expectedId);
    EXPECT_EQ(decoder.codecId, expectedId);
  }
}

TEST(HiVoiceTest, AlawFrameCarriesItsHeadAndPadsAnOddSample) {
  HiVoiceState state;
  ASSERT_EQ(HI_VOICE_EncReset(&state, 1), kHiVoiceOk);
  const std::vector<std::int16_t> samples = {8, -8, 32767};
  std::vector<std::uint8_t> frame(kHiVoiceMaxFrameBytes);
  std::size_t bytes = 0;
  ASSERT_EQ(HI_VOICE_EncodeFrame(&state, samples.data(), samples.size(), frame.data(), frame.size(), &bytes),
            kHiVoiceOk);
  frame.resize(bytes);
  // The third head byte counts the payload in 16-bit words: three codes and one pad byte make 4
  // bytes, hence 2. The samples 8, -8 and 32767 become D5, 55 and AA, and the pad is D5, the A-law
  // code of a zero sample.
  EXPECT_EQ(frame, (std::vector<std::uint8_t>{0x00, 0x01, 0x02, 0x00, 0xD5, 0x55, 0xAA, 0xD5}));
}

TEST(HiVoiceTest, LinearFramesAreExact) {
  HiVoiceState encoder;
  HiVoiceState decoder;
  ASSERT_EQ(HI_VOICE_EncReset(&encoder, 97), kHiVoiceOk);
  ASSERT_EQ(HI_VOICE_DecReset(&decoder, 97), kHiVoiceOk);
  // A linear sample fills one payload word, so this is the longest linear frame, and it needs no
  // padding.
  std::vector<std::int16_t> samples(kHiVoiceMaxPayloadWords);
  // Steps of 257 change both bytes of the sample, from -32768 to -32511 and so on, so swapped or
  // dropped bytes would show in the comparison.
  for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<std::int16_t>(i * 257 - 32768);
  samples.back() = std::numeric_limits<std::int16_t>::max();
  std::vector<std::uint8_t> frame(kHiVoiceMaxFrameBytes);
  std::size_t bytes = 0;
  ASSERT_EQ(HI_VOICE_EncodeFrame(&encoder, samples.data(), samples.size(), frame.data(), frame.size(), &bytes),
            kHiVoiceOk);
  EXPECT_EQ(bytes, kHiVoiceHeadBytes + 2 * samples.size());
  EXPECT_EQ(frame[4], 0x00);  // -32768, low byte first
  EXPECT_EQ(frame[5], 0x80);
  std::vector<std::int16_t> decoded(kHiVoiceMaxFrameSamples);
  std::size_t count = 0;
  ASSERT_EQ(HI_VOICE_DecodeFrame(&decoder, frame.data(), bytes, decoded.data(), decoded.size(), &count), kHiVoiceOk);
  decoded.resize(count);
  EXPECT_EQ(decoded, samples);
}

// One row drives a decode and an encode that share codec and capacity. Only the decode reads the
// frame, and only the encode uses encodeSamples.
struct FrameCallRow {
  const char* name;
  int codecId;  // 0: the state is never reset
  std::vector<std::uint8_t> frame;
  std::size_t capacity;  // decode: samples; encode: bytes
  std::size_t encodeSamples;
  int decodeResult;
  int encodeResult;
};

// Lengths are in words: a head that says 2 needs 4 payload bytes, so 3 are a bad frame, and 4
// codes do not fit an output of 3 samples. With 01 FF in the length bytes just one word is read.
// On the encode side 511 A-law samples pad to 512 bytes, or 256 words, one more than a length byte
// can say. That frame would also overrun the 512-byte buffer, so the expected result fixes that
// the sample count is judged before the capacity. A head with no payload decodes without error.
const std::vector<FrameCallRow> kFrameCallRows = {
    {"never reset", 0, {0x00, 0x01, 0x00, 0x00}, 512, 2, kHiVoiceNotReset, kHiVoiceNotReset},
    {"codec not carried", 3, {0x00, 0x01, 0x00, 0x00}, 512, 2, kHiVoiceCodecUnavailable, kHiVoiceCodecUnavailable},
    {"shorter than a head", 1, {0x00, 0x01, 0x00}, 512, 2, kHiVoiceBadFrame, kHiVoiceOk},
    {"head announces more", 1, {0x00, 0x01, 0x02, 0x00, 0xD5, 0xD5, 0xD5}, 512, 2, kHiVoiceBadFrame, kHiVoiceOk},
    {"output too small",
     1,
     {0x00, 0x01, 0x02, 0x00, 0xD5, 0xD5, 0xD5, 0xD5},
     3,
     2,
     kHiVoiceBufferTooSmall,
     kHiVoiceBufferTooSmall},
    {"the length's high byte is not length",
     1,
     {0x00, 0x01, 0x01, 0xFF, 0xD5, 0xD5},
     512,
     511,
     kHiVoiceOk,
     kHiVoiceTooManySamples},
    {"too many linear samples", 97, {0x00, 0x01, 0x00, 0x00}, 512, 256, kHiVoiceOk, kHiVoiceTooManySamples},
};

TEST(HiVoiceTest, FrameCallsCheckStateLengthsAndCapacity) {
  for (const FrameCallRow& row : kFrameCallRows) {
    SCOPED_TRACE(row.name);
    HiVoiceState decoder;
    HiVoiceState encoder;
    if (row.codecId != 0) {
      ASSERT_EQ(HI_VOICE_DecReset(&decoder, row.codecId), kHiVoiceOk);
      ASSERT_EQ(HI_VOICE_EncReset(&encoder, row.codecId), kHiVoiceOk);
    }
    // The decode writes into this buffer and the encode then reads from it, so it must be large
    // enough for both; the decode is told row.capacity, not the real size.
    std::vector<std::int16_t> samples(std::max<std::size_t>(row.capacity, row.encodeSamples), 0);
    std::size_t count = 99;
    EXPECT_EQ(HI_VOICE_DecodeFrame(&decoder, row.frame.data(), row.frame.size(), samples.data(), row.capacity, &count),
              row.decodeResult);
    std::vector<std::uint8_t> frame(row.capacity);
    std::size_t bytes = 0;
    EXPECT_EQ(HI_VOICE_EncodeFrame(&encoder, samples.data(), row.encodeSamples, frame.data(), frame.size(), &bytes),
              row.encodeResult);
  }
}

TEST(HiVoiceTest, NullArgumentsAreRefused) {
  HiVoiceState state;
  ASSERT_EQ(HI_VOICE_DecReset(&state, 1), kHiVoiceOk);
  // A bare head announcing zero words is a valid frame, so the decode calls below can fail only
  // because of their null argument.
  std::uint8_t frame[kHiVoiceHeadBytes] = {0, 1, 0, 0};
  std::int16_t sample = 0;
  std::size_t count = 0;
  EXPECT_EQ(HI_VOICE_EncReset(nullptr, 1), kHiVoiceBadArgument);
  EXPECT_EQ(HI_VOICE_DecodeFrame(&state, nullptr, 4, &sample, 1, &count), kHiVoiceBadArgument);
  EXPECT_EQ(HI_VOICE_DecodeFrame(&state, frame, 4, &sample, 1, nullptr), kHiVoiceBadArgument);
  EXPECT_EQ(HI_VOICE_EncodeFrame(&state, nullptr, 1, frame, sizeof frame, &count), kHiVoiceBadArgument);
}

}  // namespace
