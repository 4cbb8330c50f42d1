/*
 * Converts between 16-bit PCM and a run of voice frames laid end to end, using the HI_VOICE
 * engine. reset prepares an encoder and a decoder state for one codec id and comes before decode
 * or encode. Both then walk their input piece by piece, append to the caller's vector, and stop at
 * the first failure with the output so far kept.
 */
#include "preview/player/VoiceCodec.h"

#include <algorithm>
#include <array>

namespace {

constexpr std::uint32_t kVoiceSampleRate = 8000;
constexpr std::uint16_t kVoiceBitsPerSample = 16;
constexpr std::uint16_t kVoiceBytesPerSample = kVoiceBitsPerSample / 8;

VoiceCodec::Status statusOf(int engineResult) {
  switch (engineResult) {
    case kHiVoiceOk:
      return VoiceCodec::Status::kOk;
    case kHiVoiceUnknownCodec:
      return VoiceCodec::Status::kRefusedCodec;
    case kHiVoiceNotReset:
      return VoiceCodec::Status::kNotReset;
    case kHiVoiceCodecUnavailable:
      return VoiceCodec::Status::kCodecUnavailable;
    default:
      return VoiceCodec::Status::kEngineFailed;
  }
}

}  // namespace

WAVEFORMATEX VoiceCodec::defaultFormat() {
  WAVEFORMATEX format;
  format.wFormatTag = kWaveFormatPcm;
  format.nChannels = 1;
  format.nSamplesPerSec = kVoiceSampleRate;
  // 8000 samples of 2 bytes make 16000 bytes a second.
  format.nAvgBytesPerSec = kVoiceSampleRate * kVoiceBytesPerSample;
  format.nBlockAlign = kVoiceBytesPerSample;
  format.wBitsPerSample = kVoiceBitsPerSample;
  return format;
}

VoiceCodec::Status VoiceCodec::reset(int codecId) {
  // Tested first, so a refused id leaves both engine states as they were.
  if (hiVoiceCodecOf(codecId) == HiVoiceCodec::kRefused) return Status::kRefusedCodec;
  if (const int result = HI_VOICE_EncReset(&encoder_, codecId); result != kHiVoiceOk) return statusOf(result);
  return statusOf(HI_VOICE_DecReset(&decoder_, codecId));
}

VoiceCodec::Outcome VoiceCodec::decode(const std::uint8_t* data, std::size_t length, std::vector<std::int16_t>& pcm) {
  pcm.clear();
  Outcome outcome;
  std::array<std::int16_t, kHiVoiceMaxFrameSamples> frameSamples{};
  std::size_t offset = 0;
  while (offset < length) {
    const std::size_t left = length - offset;
    if (left < kHiVoiceHeadBytes) {
      outcome.status = Status::kTruncatedHead;
      break;
    }
    // The head gives the payload in 16-bit words: 80 words mean 160 bytes after the head. Nothing
    // goes to the engine until the whole frame is known to lie within the input.
    const std::size_t frameBytes = kHiVoiceHeadBytes + 2 * hiVoicePayloadWords(data + offset);
    if (frameBytes > left) {
      outcome.status = Status::kPayloadBeyondInput;
      break;
    }
    std::size_t count = 0;
    const int result =
        HI_VOICE_DecodeFrame(&decoder_, data + offset, frameBytes, frameSamples.data(), frameSamples.size(), &count);
    if (result != kHiVoiceOk) {
      outcome.status = statusOf(result);
      break;
    }
    pcm.insert(pcm.end(), frameSamples.begin(), frameSamples.begin() + static_cast<std::ptrdiff_t>(count));
    // Length counts bytes, not samples: 160 decoded samples add 320.
    outcome.length += count * kVoiceBytesPerSample;
    offset += frameBytes;
  }
  return outcome;
}

VoiceCodec::Outcome VoiceCodec::encode(const std::int16_t* samples, std::size_t count,
                                       std::vector<std::uint8_t>& frames) {
  frames.clear();
  Outcome outcome;
  std::array<std::uint8_t, kHiVoiceMaxFrameBytes> frame{};
  for (std::size_t done = 0; done < count;) {
    // The last block takes what is left, so two and a half blocks of input make three engine
    // calls, the third with half a block.
    const std::size_t block = std::min(kEncodeBlockSamples, count - done);
    std::size_t frameBytes = 0;
    const int result = HI_VOICE_EncodeFrame(&encoder_, samples + done, block, frame.data(), frame.size(), &frameBytes);
    if (result != kHiVoiceOk) {
      outcome.status = statusOf(result);
      break;
    }
    // Only the bytes the engine reported are copied; the rest of the fixed buffer may hold an
    // earlier frame.
    frames.insert(frames.end(), frame.begin(), frame.begin() + static_cast<std::ptrdiff_t>(frameBytes));
    outcome.length += frameBytes;
    done += block;
  }
  return outcome;
}
