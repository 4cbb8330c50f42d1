/*
 * Each encoder splits a sample into sign and magnitude, finds the magnitude's segment and keeps
 * four bits of position within it; the decoders rebuild a level inside that step. Segment ends
 * double, so steps grow with loudness.
 */
#include "platform/voice/G711.h"

namespace G711 {
namespace {

constexpr int kSegmentCount = 8;
constexpr int kAlawToggleBits = 0x55;  // even bits are inverted on the line
constexpr int kAlawPositive = 0xD5;    // toggle bits and the sign bit
constexpr int kMulawBias = 0x84;       // 33 in 14-bit units, times 4
constexpr int kMulawClip = 8159;       // largest 14-bit magnitude before the bias

// Index of the first segment whose end is not below value, or kSegmentCount.
int segmentOf(int value, const int (&ends)[kSegmentCount]) {
  for (int segment = 0; segment < kSegmentCount; ++segment) {
    if (value <= ends[segment]) return segment;
  }
  return kSegmentCount;
}

}  // namespace

std::uint8_t alawFromLinear(std::int16_t sample) {
  static constexpr int kEnds[kSegmentCount] = {0x1F, 0x3F, 0x7F, 0xFF, 0x1FF, 0x3FF, 0x7FF, 0xFFF};
  int value = sample >> 3;
  int mask = kAlawPositive;
  if (value < 0) {
    mask = kAlawToggleBits;
    value = -value - 1;  // one's complement: -1 .. -4096 fold onto 0 .. 4095
  }
  const int segment = segmentOf(value, kEnds);
  if (segment >= kSegmentCount) return static_cast<std::uint8_t>(0x7F ^ mask);
  int code = segment << 4;
  // Segments 0 and 1 share one step size, hence the same shift. Sample 1000 becomes 125, segment
  // 2, low bits 15: code 0x2F, returned as 0xFA.
  code |= segment < 2 ? (value >> 1) & 0x0F : (value >> segment) & 0x0F;
  return static_cast<std::uint8_t>(code ^ mask);
}

std::int16_t linearFromAlaw(std::uint8_t code) {
  const int value = code ^ kAlawToggleBits;
  int magnitude = (value & 0x0F) << 4;
  const int segment = (value & 0x70) >> 4;
  if (segment == 0) {
    magnitude += 8;
  } else {
    // Restores the leading one (0x100) plus half a step: 0xFA gives (240 + 264) << 1 = 1008.
    magnitude += 0x108;
    magnitude <<= segment - 1;
  }
  return static_cast<std::int16_t>((value & 0x80) ? magnitude : -magnitude);
}

std::uint8_t mulawFromLinear(std::int16_t sample) {
  static constexpr int kEnds[kSegmentCount] = {0x3F, 0x7F, 0xFF, 0x1FF, 0x3FF, 0x7FF, 0xFFF, 0x1FFF};
  int value = sample >> 2;
  int mask = 0xFF;
  if (value < 0) {
    value = -value;
    mask = 0x7F;
  }
  if (value > kMulawClip) value = kMulawClip;
  // The bias makes segments start at powers of two. Sample 1000 gives 250 + 33 = 283, segment 3,
  // code 0x31, returned as 0xCE; that decodes to 988.
  value += kMulawBias >> 2;
  const int segment = segmentOf(value, kEnds);
  // Reached by clipped samples: 8159 + 33 = 8192 lies just past 0x1FFF, giving the outermost code,
  // 0x80 or 0x00.
  if (segment >= kSegmentCount) return static_cast<std::uint8_t>(0x7F ^ mask);
  const int code = (segment << 4) | ((value >> (segment + 1)) & 0x0F);
  return static_cast<std::uint8_t>(code ^ mask);
}

std::int16_t linearFromMulaw(std::uint8_t code) {
  const int value = ~code & 0xFF;
  int magnitude = ((value & 0x0F) << 3) + kMulawBias;
  magnitude <<= (value & 0x70) >> 4;
  return static_cast<std::int16_t>((value & 0x80) ? kMulawBias - magnitude : magnitude - kMulawBias);
}

}  // namespace G711
