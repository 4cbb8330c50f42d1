#pragma once

#include <cstddef>
#include <cstdint>

// Turns a packed YUY2 picture into 32-bit pixels (0xFFRRGGBB, as QImage::Format_RGB32 holds
// them), in fixed point with the decoder's colour equations:
// R = Y + 1.4075 V', G = Y - 0.3455 U' - 0.7169 V', B = Y + 1.779 U' (U', V' = chroma - 128).
class Yuy2ToRgb32 {
 public:
  // The share band (0..bandCount-1) of the picture's lines, so bands may run at once. width is
  // even (YUY2 pairs); srcStride and dstStride are bytes per line.
  static void convertBand(const std::uint8_t* src, std::ptrdiff_t srcStride, int width, int height, std::uint8_t* dst,
                          std::ptrdiff_t dstStride, int band, int bandCount);
};
