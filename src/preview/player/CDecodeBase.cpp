#include "preview/player/CDecodeBase.h"

#include <algorithm>
#include <cstddef>

namespace {

constexpr double kRedFromV = 1.4075;
constexpr double kGreenFromU = 0.3455;
constexpr double kGreenFromV = 0.7169;
constexpr double kBlueFromU = 1.779;
constexpr int kChromaZero = 128;

std::uint8_t clampToByte(double value) { return static_cast<std::uint8_t>(std::clamp(value, 0.0, 255.0)); }

void storeBgr(std::uint8_t* out, int y, int u, int v) {
  out[0] = clampToByte(y + kBlueFromU * (u - kChromaZero));
  out[1] = clampToByte(y - kGreenFromU * (u - kChromaZero) - kGreenFromV * (v - kChromaZero));
  out[2] = clampToByte(y + kRedFromV * (v - kChromaZero));
}

}  // namespace

int CDecodeBase::convertToRgb24(const std::uint8_t* src, int width, int height, std::uint8_t* out) {
  if (!src || !out || width <= 0 || height <= 0) return 0;
  const std::size_t srcLine = static_cast<std::size_t>(width) * 2;
  const std::size_t outLine = static_cast<std::size_t>(width) * 3;
  for (int line = 0; line < height; ++line) {
    const std::uint8_t* s = src + static_cast<std::size_t>(height - 1 - line) * srcLine;
    std::uint8_t* o = out + static_cast<std::size_t>(line) * outLine;
    for (int x = 0; x + 1 < width; x += 2, s += 4, o += 6) {
      storeBgr(o, s[0], s[1], s[3]);
      storeBgr(o + 3, s[2], s[1], s[3]);
    }
  }
  return 0;
}
