#pragma once

// The voice engine: encodes 16-bit linear samples (8000 per second, one channel) into frames of
// a small framed stream and decodes them back, with one state per direction.
//
// A frame is a 4-byte head and its payload. The head is two little-endian 16-bit words: the
// first marks the frame (kHiVoiceFrameMarker; the decoder does not insist on it), the low byte
// of the second gives the payload length in 16-bit words (0 to 255) and its high byte is
// written 0 and ignored. So a frame holds 4 + 2 x words bytes.
//
// Codec ids. Four families are accepted: 1-7, 35-39, 65-68 and 97-100; any other id is refused
// by the reset calls. Within them this engine carries the codecs it can reproduce exactly:
//   1, 65   G.711 A-law: one code per sample, two samples per payload word
//   2, 66   G.711 mu-law: likewise
//   97      16-bit linear PCM: one sample per payload word, little-endian
// Every other accepted id resets fine, but encoding and decoding with it return
// kHiVoiceCodecUnavailable, so a stream of a codec we lack is reported, never turned into noise.
// The assignment is this engine's own: the two G.711 laws, the codecs every voice peer has, take
// the first two ids of the first and the third family, and linear PCM the first id of the last.
// A peer that numbers its codecs otherwise is decoded as the law named here for those five ids
// and refused for the rest.
//
// An odd number of samples fills the last payload word of a G.711 frame with the code of
// silence, so such a frame decodes to one sample more. Linear PCM frames hold at most 255
// samples, as the length byte allows.
//
// A state is used by one thread at a time; states share nothing, so different states may be
// used on different threads at once.

#include <cstddef>
#include <cstdint>

enum HiVoiceResult : int {
  kHiVoiceOk = 0,
  kHiVoiceBadArgument = 1,       // null pointer
  kHiVoiceUnknownCodec = 2,      // a reset with an id outside the accepted families
  kHiVoiceNotReset = 3,          // the state was never reset to a codec
  kHiVoiceCodecUnavailable = 4,  // accepted id, but this engine does not carry its codec
  kHiVoiceBadFrame = 5,          // shorter than its head, or than the head announces
  kHiVoiceBufferTooSmall = 6,    // the output capacity cannot take the result
  kHiVoiceTooManySamples = 7,    // more samples than one frame can carry
};

// The codec behind an id, as the engine sees it.
enum class HiVoiceCodec {
  kRefused,      // not an accepted id
  kUnavailable,  // accepted, not carried
  kAlaw,
  kMulaw,
  kLinear16,
};

inline constexpr std::size_t kHiVoiceHeadBytes = 4;
inline constexpr std::uint16_t kHiVoiceFrameMarker = 0x0100;
inline constexpr std::size_t kHiVoiceMaxPayloadWords = 0xFF;
inline constexpr std::size_t kHiVoiceMaxFrameBytes = kHiVoiceHeadBytes + 2 * kHiVoiceMaxPayloadWords;
// The most samples one frame decodes to (G.711: two per word).
inline constexpr std::size_t kHiVoiceMaxFrameSamples = 2 * kHiVoiceMaxPayloadWords;

// One direction's state; zero-initialised it is not reset.
struct HiVoiceState {
  int codecId = 0;
  HiVoiceCodec codec = HiVoiceCodec::kRefused;
};

// Any thread.
HiVoiceCodec hiVoiceCodecOf(int codecId);

// Sets the state to the codec of the id. kHiVoiceUnknownCodec (state unchanged) for an id
// outside the accepted families.
int HI_VOICE_EncReset(HiVoiceState* state, int codecId);
int HI_VOICE_DecReset(HiVoiceState* state, int codecId);

// Encodes sampleCount samples (at most kHiVoiceMaxFrameSamples for G.711, kHiVoiceMaxPayloadWords
// for linear PCM) into one frame at frame (capacity bytes); *frameBytes gets its length.
int HI_VOICE_EncodeFrame(HiVoiceState* state, const std::int16_t* samples, std::size_t sampleCount, std::uint8_t* frame,
                         std::size_t capacity, std::size_t* frameBytes);

// Decodes the one frame at frame (head and payload, frameBytes long; bytes beyond what its head
// announces are ignored) into samples (capacity samples); *sampleCount gets the count.
int HI_VOICE_DecodeFrame(HiVoiceState* state, const std::uint8_t* frame, std::size_t frameBytes, std::int16_t* samples,
                         std::size_t capacity, std::size_t* sampleCount);

// The payload length in words a frame head announces; head holds kHiVoiceHeadBytes. Any thread.
std::size_t hiVoicePayloadWords(const std::uint8_t* head);
