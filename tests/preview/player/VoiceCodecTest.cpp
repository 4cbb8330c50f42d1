// The voice codec of a channel: reset's id table, the frame walk and the block encoder.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
}

#include "platform/voice/G711.h"
#include "preview/player/VoiceCodec.h"

namespace {

using Status = VoiceCodec::Status;

// One codec id, with the status of reset() and the status that both encode() and decode() must
// give afterwards.
struct ResetRow {
  int id;
  Status reset;
  Status encode;  // of one block after the reset
};

// Many rows sit on both sides of an edge, such as 34 and 35, 39 and 40, or 100 and 101. An
// accepted id does not promise a working codec: id 4 resets with kOk, yet coding a block gives
// kCodecUnavailable. A refused id on a fresh codec leaves it in kNotReset.
const std::vector<ResetRow> kResetRows = {
    {0, Status::kRefusedCodec, Status::kNotReset},
    {1, Status::kOk, Status::kOk},
    {2, Status::kOk, Status::kOk},
    {4, Status::kOk, Status::kCodecUnavailable},
    {7, Status::kOk, Status::kCodecUnavailable},
    {8, Status::kRefusedCodec, Status::kNotReset},
    {34, Status::kRefusedCodec, Status::kNotReset},
    {35, Status::kOk, Status::kCodecUnavailable},
    {39, Status::kOk, Status::kCodecUnavailable},
    {40, Status::kRefusedCodec, Status::kNotReset},
    {64, Status::kRefusedCodec, Status::kNotReset},
    {65, Status::kOk, Status::kOk},
    {66, Status::kOk, Status::kOk},
    {68, Status::kOk, Status::kCodecUnavailable},
    {69, Status::kRefusedCodec, Status::kNotReset},
    {96, Status::kRefusedCodec, Status::kNotReset},
    {97, Status::kOk, Status::kOk},
    {100, Status::kOk, Status::kCodecUnavailable},
    {101, Status::kRefusedCodec, Status::kNotReset},
    {-97, Status::kRefusedCodec, Status::kNotReset},
};

TEST(VoiceCodecTest, ResetAcceptsTheFourFamilies) {
  // 100 samples also fit one frame as linear words, so id 97 can pass here; a full block of 320
  // would not.
  const std::vector<std::int16_t> block(100, 1000);
  for (const ResetRow& row : kResetRows) {
    SCOPED_TRACE(row.id);
    VoiceCodec codec;
    EXPECT_EQ(codec.reset(row.id), row.reset);
    std::vector<std::uint8_t> frames;
    EXPECT_EQ(codec.encode(block.data(), block.size(), frames).status, row.encode);
    std::vector<std::int16_t> pcm;
    // This head announces zero words, so there is no payload to decode, and a codec that is not
    // reset or not available must still be reported.
    const std::vector<std::uint8_t> frame = {0x00, 0x01, 0x00, 0x00};
    EXPECT_EQ(codec.decode(frame.data(), frame.size(), pcm).status, row.encode);
  }
}

TEST(VoiceCodecTest, RefusedResetKeepsTheCodec) {
  VoiceCodec codec;
  ASSERT_EQ(codec.reset(1), Status::kOk);
  EXPECT_EQ(codec.reset(50), Status::kRefusedCodec);
  // One word of payload, two A-law bytes: 0xD5 decodes to 8 and 0x55 to -8. Getting them back
  // shows that id 1 is still in force after the refused reset.
  const std::vector<std::uint8_t> frame = {0x00, 0x01, 0x01, 0x00, 0xD5, 0x55};
  std::vector<std::int16_t> pcm;
  EXPECT_EQ(codec.decode(frame.data(), frame.size(), pcm).status, Status::kOk);
  EXPECT_EQ(pcm, (std::vector<std::int16_t>{8, -8}));
}

// A head and a payload of words x 2 bytes, alternating the A-law codes of +8 and -8.
std::vector<std::uint8_t> alawFrame(std::uint8_t words, std::uint8_t lengthHighByte = 0) {
  std::vector<std::uint8_t> frame = {0x00, 0x01, words, lengthHighByte};
  // The product is computed as int, so 255 words give 510 bytes instead of wrapping at 256.
  for (int i = 0; i < 2 * words; ++i) frame.push_back(i % 2 == 0 ? 0xD5 : 0x55);
  return frame;
}

std::vector<std::uint8_t> joined(const std::vector<std::vector<std::uint8_t>>& parts) {
  std::vector<std::uint8_t> all;
  for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

// One input for the frame walk under A-law, where each payload byte becomes one sample, hence two
// samples per word.
struct WalkRow {
  const char* name;
  std::vector<std::uint8_t> input;
  Status status;
  std::size_t samples;  // decoded before the walk ended
};

// Samples from frames before a fault are kept, and the faulty frame adds none. In "a head
// announcing too much" the first frame gives 2 samples; the second asks for 3 words, 6 bytes, but
// 4 follow, so the walk stops with 2.
const std::vector<WalkRow> kWalkRows = {
    {"empty input", {}, Status::kOk, 0},
    {"one frame", alawFrame(160), Status::kOk, 320},
    {"several frames", joined({alawFrame(160), alawFrame(3), alawFrame(255)}), Status::kOk, 320 + 6 + 510},
    {"zero-length payload between", joined({alawFrame(2), alawFrame(0), alawFrame(1)}), Status::kOk, 6},
    {"only zero-length frames", joined({alawFrame(0), alawFrame(0)}), Status::kOk, 0},
    {"the high byte of the length is no length", alawFrame(2, 0x7F), Status::kOk, 4},
    {"a truncated head after a frame", joined({alawFrame(2), {0x00, 0x01, 0x05}}), Status::kTruncatedHead, 4},
    {"a lone partial head", {0x00}, Status::kTruncatedHead, 0},
    {"a head announcing too much", joined({alawFrame(1), {0x00, 0x01, 0x03, 0x00, 0xD5, 0xD5, 0xD5, 0xD5}}),
     Status::kPayloadBeyondInput, 2},
    {"a head announcing the most with nothing after it", {0x00, 0x01, 0xFF, 0x00}, Status::kPayloadBeyondInput, 0},
};

TEST(VoiceCodecTest, DecodeWalksTheFrames) {
  for (const WalkRow& row : kWalkRows) {
    SCOPED_TRACE(row.name);
    VoiceCodec codec;
    ASSERT_EQ(codec.reset(1), Status::kOk);
    std::vector<std::int16_t> pcm = {123};  // replaced, never appended to
    const VoiceCodec::Outcome outcome = codec.decode(row.input.data(), row.input.size(), pcm);
    EXPECT_EQ(outcome.status, row.status);
    ASSERT_EQ(pcm.size(), row.samples);
    // The outcome's length counts bytes, while pcm counts 16-bit samples.
    EXPECT_EQ(outcome.length, 2 * row.samples);
    // Payloads hold an even number of bytes, so the alternation of 8 and -8 carries on unbroken
    // across frame borders.
    for (std::size_t i = 0; i < pcm.size(); ++i) ASSERT_EQ(pcm[i], i % 2 == 0 ? 8 : -8) << "sample " << i;
  }
}

// frameWords lists the length byte expected in each frame's head, in order; an empty list means no
// output at all.
struct EncodeRow {
  int codecId;
  std::size_t samples;
  std::vector<std::size_t> frameWords;
};

// G.711 packs two samples into a word: 700 samples split into 320, 320 and 60, giving 160, 160 and
// 30 words. An odd block is rounded up, so 321 samples end in a frame of one word. Linear id 97
// takes a word per sample, and 255 is the most one head can state.
const std::vector<EncodeRow> kEncodeRows = {
    {1, 0, {}},         {1, 1, {1}},          {1, 319, {160}},          {1, 320, {160}},
    {1, 321, {160, 1}}, {2, 640, {160, 160}}, {2, 700, {160, 160, 30}}, {65, 961, {160, 160, 160, 1}},
    {97, 255, {255}},
};

TEST(VoiceCodecTest, EncodeCutsBlocksOf320Samples) {
  for (const EncodeRow& row : kEncodeRows) {
    SCOPED_TRACE(testing::Message() << "id " << row.codecId << ", " << row.samples << " samples");
    std::vector<std::int16_t> samples(row.samples);
    // A repeatable spread over the 16-bit range, starting at -32768 and then -24849. The unsigned
    // subtraction wraps, and the cast keeps the low 16 bits, which give the signed value.
    for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<std::int16_t>((i * 7919) % 65536 - 32768);
    VoiceCodec codec;
    ASSERT_EQ(codec.reset(row.codecId), Status::kOk);
    std::vector<std::uint8_t> frames;
    const VoiceCodec::Outcome outcome = codec.encode(samples.data(), samples.size(), frames);
    ASSERT_EQ(outcome.status, Status::kOk);
    ASSERT_EQ(outcome.length, frames.size());

    std::size_t offset = 0;
    for (const std::size_t words : row.frameWords) {
      // Fatal, because the next four checks index into the head and would read past the end of a
      // short output.
      ASSERT_LE(offset + 4, frames.size());
      EXPECT_EQ(frames[offset], 0x00);
      EXPECT_EQ(frames[offset + 1], 0x01);
      EXPECT_EQ(frames[offset + 2], words);
      EXPECT_EQ(frames[offset + 3], 0x00);
      // Four head bytes plus two per word: 321 A-law samples take 324 + 6 = 330 bytes.
      offset += 4 + 2 * words;
    }
    // Any bytes beyond the listed frames would show up here.
    EXPECT_EQ(offset, frames.size());

    // Back through the decoder: the companded samples, plus one silence sample per odd block.
    std::vector<std::int16_t> expected;
    for (std::size_t done = 0; done < samples.size(); done += VoiceCodec::kEncodeBlockSamples) {
      const std::size_t block = std::min(VoiceCodec::kEncodeBlockSamples, samples.size() - done);
      for (std::size_t i = done; i < done + block; ++i) {
        const std::int16_t s = samples[i];
        // G.711 is lossy, so the expectation is each sample after one trip through the same
        // companding; linear samples come back unchanged.
        expected.push_back(row.codecId == 97                       ? s
                           : row.codecId == 1 || row.codecId == 65 ? G711::linearFromAlaw(G711::alawFromLinear(s))
                                                                   : G711::linearFromMulaw(G711::mulawFromLinear(s)));
      }
      // A G.711 block with an odd count needs one more byte to fill its last word, and that byte
      // decodes as a sample too: 321 samples come back as 322. Mu-law silence is exactly 0, but
      // A-law has no zero level, so its value comes from the round trip.
      if (block % 2 != 0 && row.codecId != 97) {
        expected.push_back(row.codecId == 2 ? 0 : G711::linearFromAlaw(G711::alawFromLinear(0)));
      }
    }
    std::vector<std::int16_t> decoded;
    const VoiceCodec::Outcome back = codec.decode(frames.data(), frames.size(), decoded);
    EXPECT_EQ(back.status, Status::kOk);
    EXPECT_EQ(back.length, 2 * decoded.size());
    EXPECT_EQ(decoded, expected);
  }
}

// A linear block of 320 samples is longer than a frame's length byte can say.
TEST(VoiceCodecTest, LinearBlocksBeyondOneFrameFail) {
  VoiceCodec codec;
  ASSERT_EQ(codec.reset(97), Status::kOk);
  // 320 linear samples would need a length of 320 words, over the byte's maximum of 255.
  const std::vector<std::int16_t> samples(VoiceCodec::kEncodeBlockSamples, 5);
  // Filled beforehand, so that the check for an empty vector proves a failed encode clears its
  // output.
  std::vector<std::uint8_t> frames = {1, 2, 3};
  const VoiceCodec::Outcome outcome = codec.encode(samples.data(), samples.size(), frames);
  EXPECT_EQ(outcome.status, Status::kEngineFailed);
  EXPECT_TRUE(frames.empty());
  EXPECT_EQ(outcome.length, 0u);
}

// libavcodec's G.711 decoders, as an independent table of the reconstruction levels.
std::vector<std::int16_t> libavDecoded(AVCodecID id, const std::vector<std::uint8_t>& codes) {
  std::vector<std::int16_t> samples;
  const AVCodec* decoder = avcodec_find_decoder(id);
  // Failures return an empty vector, which the caller catches by comparing sizes.
  if (decoder == nullptr) return samples;
  AVCodecContext* context = avcodec_alloc_context3(decoder);
  // Raw G.711 has no header to read these from, so the rate and the channel layout must be set
  // before the decoder is opened.
  context->sample_rate = 8000;
  av_channel_layout_default(&context->ch_layout, 1);
  AVPacket* packet = av_packet_alloc();
  AVFrame* frame = av_frame_alloc();
  if (avcodec_open2(context, decoder, nullptr) == 0 && av_new_packet(packet, static_cast<int>(codes.size())) == 0) {
    std::copy(codes.begin(), codes.end(), packet->data);
    if (avcodec_send_packet(context, packet) == 0 && avcodec_receive_frame(context, frame) == 0 &&
        frame->format == AV_SAMPLE_FMT_S16) {
      const auto* data = reinterpret_cast<const std::int16_t*>(frame->data[0]);
      // The samples are copied out here because the frame's buffer is released just below.
      samples.assign(data, data + frame->nb_samples);
    }
  }
  av_frame_free(&frame);
  av_packet_free(&packet);
  avcodec_free_context(&context);
  return samples;
}

TEST(VoiceCodecTest, EveryCodeDecodesAsLibavcodecDoes) {
  struct Row {
    int codecId;
    AVCodecID libavId;
  };
  for (const Row row : {Row{1, AV_CODEC_ID_PCM_ALAW}, Row{2, AV_CODEC_ID_PCM_MULAW}}) {
    SCOPED_TRACE(row.codecId);
    std::vector<std::uint8_t> codes(256);
    // The counter is an int because a byte could never reach 256 and the loop would not end.
    for (int i = 0; i < 256; ++i) codes[i] = static_cast<std::uint8_t>(i);
    const std::vector<std::int16_t> reference = libavDecoded(row.libavId, codes);
    ASSERT_EQ(reference.size(), codes.size());

    // 128 words cover all 256 codes in a single frame.
    std::vector<std::uint8_t> frame = {0x00, 0x01, 128, 0x00};
    frame.insert(frame.end(), codes.begin(), codes.end());
    VoiceCodec codec;
    ASSERT_EQ(codec.reset(row.codecId), Status::kOk);
    std::vector<std::int16_t> pcm;
    ASSERT_EQ(codec.decode(frame.data(), frame.size(), pcm).status, Status::kOk);
    EXPECT_EQ(pcm, reference);
  }
}

// The derived fields must agree with the basic ones: one channel of 16 bits makes blocks of 2
// bytes, and 8000 of those a second make 16000 bytes.
TEST(VoiceCodecTest, DefaultFormatIsEightKilohertzSixteenBitMono) {
  const WAVEFORMATEX format = VoiceCodec::defaultFormat();
  EXPECT_EQ(format.wFormatTag, kWaveFormatPcm);
  // Pins the named constant to its numeric value as well.
  EXPECT_EQ(format.wFormatTag, 1);
  EXPECT_EQ(format.nChannels, 1);
  EXPECT_EQ(format.nSamplesPerSec, 8000u);
  EXPECT_EQ(format.nAvgBytesPerSec, 16000u);
  EXPECT_EQ(format.nBlockAlign, 2);
  EXPECT_EQ(format.wBitsPerSample, 16);
  EXPECT_EQ(format.cbSize, 0);
}

}  // namespace
