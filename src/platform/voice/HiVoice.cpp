/*
 * Maps codec ids to codecs and packs samples into, or out of, single frames. A reset stores the
 * codec in the caller's state; the frame calls then only read that state, and since every sample
 * is coded alone, nothing carries over from one frame to the next. Both frame calls check
 * pointers, state and sizes before they write anything, so a failed call leaves the caller's
 * buffers and counts unchanged.
 */
#include "platform/voice/HiVoice.h"

#include "platform/voice/G711.h"

namespace {

struct CodecIdRange {
  int first;
  int last;
};
constexpr CodecIdRange kAcceptedIds[] = {{1, 7}, {35, 39}, {65, 68}, {97, 100}};

constexpr int kAlawId = 1;
constexpr int kMulawId = 2;
constexpr int kSecondFamilyAlawId = 65;
constexpr int kSecondFamilyMulawId = 66;
constexpr int kLinear16Id = 97;

// A refused id returns before the state is touched, so an earlier codec stays in force. An
// accepted id without a codec is stored, and usable() then reports it at each frame.
int reset(HiVoiceState* state, int codecId) {
  if (state == nullptr) return kHiVoiceBadArgument;
  const HiVoiceCodec codec = hiVoiceCodecOf(codecId);
  if (codec == HiVoiceCodec::kRefused) return kHiVoiceUnknownCodec;
  state->codecId = codecId;
  state->codec = codec;
  return kHiVoiceOk;
}

// kHiVoiceOk when the state may code frames.
int usable(const HiVoiceState* state) {
  if (state == nullptr) return kHiVoiceBadArgument;
  // A fresh state holds kRefused and reset() never stores it, so here it means that no reset has
  // succeeded yet.
  if (state->codec == HiVoiceCodec::kRefused) return kHiVoiceNotReset;
  if (state->codec == HiVoiceCodec::kUnavailable) return kHiVoiceCodecUnavailable;
  return kHiVoiceOk;
}

// 0xD5 for A-law and 0xFF for mu-law; a zero byte would decode to a loud sample instead.
std::uint8_t silenceCode(HiVoiceCodec codec) {
  return codec == HiVoiceCodec::kAlaw ? G711::alawFromLinear(0) : G711::mulawFromLinear(0);
}

// Anything but kAlaw is taken as mu-law, so callers must have dealt with linear PCM and unusable
// codecs before.
std::uint8_t encodeSample(HiVoiceCodec codec, std::int16_t sample) {
  return codec == HiVoiceCodec::kAlaw ? G711::alawFromLinear(sample) : G711::mulawFromLinear(sample);
}

std::int16_t decodeSample(HiVoiceCodec codec, std::uint8_t code) {
  return codec == HiVoiceCodec::kAlaw ? G711::linearFromAlaw(code) : G711::linearFromMulaw(code);
}

void writeWord(std::uint8_t* at, std::uint16_t word) {
  at[0] = static_cast<std::uint8_t>(word & 0xFF);
  at[1] = static_cast<std::uint8_t>(word >> 8);
}

std::uint16_t readWord(const std::uint8_t* at) { return static_cast<std::uint16_t>(at[0] | at[1] << 8); }

}  // namespace

HiVoiceCodec hiVoiceCodecOf(int codecId) {
  bool accepted = false;
  for (const CodecIdRange& range : kAcceptedIds) {
    accepted = accepted || (codecId >= range.first && codecId <= range.last);
  }
  // Acceptance is settled before the codec: id 3 goes on to the default case and is unavailable,
  // while id 8 stops here.
  if (!accepted) return HiVoiceCodec::kRefused;
  switch (codecId) {
    case kAlawId:
    case kSecondFamilyAlawId:
      return HiVoiceCodec::kAlaw;
    case kMulawId:
    case kSecondFamilyMulawId:
      return HiVoiceCodec::kMulaw;
    case kLinear16Id:
      return HiVoiceCodec::kLinear16;
    default:
      return HiVoiceCodec::kUnavailable;
  }
}

int HI_VOICE_EncReset(HiVoiceState* state, int codecId) { return reset(state, codecId); }

int HI_VOICE_DecReset(HiVoiceState* state, int codecId) { return reset(state, codecId); }

std::size_t hiVoicePayloadWords(const std::uint8_t* head) { return readWord(head + 2) & 0xFF; }

int HI_VOICE_EncodeFrame(HiVoiceState* state, const std::int16_t* samples, std::size_t sampleCount, std::uint8_t* frame,
                         std::size_t capacity, std::size_t* frameBytes) {
  // Null samples are allowed with a count of zero, which gives a frame of just the head.
  if (frame == nullptr || frameBytes == nullptr || (samples == nullptr && sampleCount > 0)) {
    return kHiVoiceBadArgument;
  }
  if (const int status = usable(state); status != kHiVoiceOk) return status;
  const bool linear = state->codec == HiVoiceCodec::kLinear16;
  // Rounds up for G.711: 5 samples take 3 words, so the frame has 4 + 6 = 10 bytes.
  const std::size_t words = linear ? sampleCount : (sampleCount + 1) / 2;
  if (words > kHiVoiceMaxPayloadWords) return kHiVoiceTooManySamples;
  const std::size_t bytes = kHiVoiceHeadBytes + 2 * words;
  if (bytes > capacity) return kHiVoiceBufferTooSmall;

  writeWord(frame, kHiVoiceFrameMarker);
  writeWord(frame + 2, static_cast<std::uint16_t>(words));
  std::uint8_t* payload = frame + kHiVoiceHeadBytes;
  if (linear) {
    for (std::size_t i = 0; i < sampleCount; ++i) {
      // The cast keeps the two's complement bits: -2 is stored as the bytes FE FF, and the
      // decoder's cast back restores it.
      writeWord(payload + 2 * i, static_cast<std::uint16_t>(samples[i]));
    }
  } else {
    for (std::size_t i = 0; i < sampleCount; ++i) payload[i] = encodeSample(state->codec, samples[i]);
    if (sampleCount % 2 != 0) payload[sampleCount] = silenceCode(state->codec);
  }
  *frameBytes = bytes;
  return kHiVoiceOk;
}

int HI_VOICE_DecodeFrame(HiVoiceState* state, const std::uint8_t* frame, std::size_t frameBytes, std::int16_t* samples,
                         std::size_t capacity, std::size_t* sampleCount) {
  if (frame == nullptr || sampleCount == nullptr || (samples == nullptr && capacity > 0)) {
    return kHiVoiceBadArgument;
  }
  if (const int status = usable(state); status != kHiVoiceOk) return status;
  if (frameBytes < kHiVoiceHeadBytes) return kHiVoiceBadFrame;
  const std::size_t words = hiVoicePayloadWords(frame);
  // Must come before the payload is read: a head announcing 3 words needs 10 bytes, so a 9-byte
  // frame is refused.
  if (kHiVoiceHeadBytes + 2 * words > frameBytes) return kHiVoiceBadFrame;
  const bool linear = state->codec == HiVoiceCodec::kLinear16;
  // The frame does not record whether its last G.711 code is filler, so capacity must have room
  // for that sample too.
  const std::size_t count = linear ? words : 2 * words;
  if (count > capacity) return kHiVoiceBufferTooSmall;

  const std::uint8_t* payload = frame + kHiVoiceHeadBytes;
  for (std::size_t i = 0; i < count; ++i) {
    samples[i] = linear ? static_cast<std::int16_t>(readWord(payload + 2 * i)) : decodeSample(state->codec, payload[i]);
  }
  *sampleCount = count;
  return kHiVoiceOk;
}
