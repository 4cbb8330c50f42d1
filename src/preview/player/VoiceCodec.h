#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/voice/HiVoice.h"
#include "preview/player/VoiceFormat.h"

// The voice codec of a channel: one engine state for decoding, one for encoding, both set to
// the same codec id by reset. Decoding walks a buffer of frames; encoding cuts samples into
// frames of kEncodeBlockSamples. Nothing in the player feeds it yet. One thread at a time.
class VoiceCodec {
 public:
  static constexpr std::size_t kEncodeBlockSamples = 320;

  enum class Status {
    kOk,
    kRefusedCodec,        // reset with an id the engine does not accept
    kNotReset,            // decode or encode before a successful reset
    kCodecUnavailable,    // the id is accepted but its codec is not carried
    kTruncatedHead,       // fewer bytes left than a frame head
    kPayloadBeyondInput,  // a head announcing more payload than the input holds
    kEngineFailed,        // the engine refused a frame for another reason
  };

  // length: decode, the output in bytes (2 per sample); encode, the frames' bytes.
  struct Outcome {
    Status status = Status::kOk;
    std::size_t length = 0;
  };

  // The format decode gives: PCM, one channel, 8000 samples/s, 16 bits.
  static WAVEFORMATEX defaultFormat();

  // Sets both directions to the codec. An id outside the accepted families leaves both as they
  // were and gives kRefusedCodec.
  Status reset(int codecId);

  // Decodes every frame of data into pcm (replaced). At the first bad frame the walk stops with
  // its status; pcm keeps the samples of the frames before it. An empty input decodes to nothing.
  Outcome decode(const std::uint8_t* data, std::size_t length, std::vector<std::int16_t>& pcm);

  // Encodes the samples into frames (replaced): a frame per kEncodeBlockSamples, then one for
  // the rest. On a failure frames keeps the whole frames made before it. A linear PCM block of
  // more than 255 samples is longer than a frame's length byte can say and fails.
  Outcome encode(const std::int16_t* samples, std::size_t count, std::vector<std::uint8_t>& frames);

 private:
  HiVoiceState decoder_;
  HiVoiceState encoder_;
};
