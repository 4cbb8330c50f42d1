#pragma once

#include <cstddef>
#include <cstdint>

// Packs a planar 4:2:0 or 4:2:2 picture into YUY2 (Y0 U Y1 V per pixel pair), line pair by line
// pair: both lines of a pair take the same chroma line, so 4:2:0 advances one chroma line per
// pair and 4:2:2 two (every other chroma line is used). An odd last column repeats its luma; an
// odd last line takes the next chroma line as a pair would.
class PlanarToYuy2 {
 public:
  struct Picture {
    const std::uint8_t* y = nullptr;
    const std::uint8_t* u = nullptr;
    const std::uint8_t* v = nullptr;
    std::ptrdiff_t yStride = 0;
    std::ptrdiff_t chromaStride = 0;
    int width = 0;
    int height = 0;
    int chromaLinesPerPair = 1;  // 1 for 4:2:0, 2 for 4:2:2
  };

  // Width of the YUY2 picture: rounded up to whole pixel pairs.
  static int outputWidth(int width) { return (width + 1) & ~1; }
  static std::size_t outputSize(int width, int height) {
    return static_cast<std::size_t>(outputWidth(width)) * 2 * static_cast<std::size_t>(height);
  }
  // out holds outputSize(width, height) bytes.
  static void convert(const Picture& picture, std::uint8_t* out);
  // The share band (0..bandCount-1) of convert: whole line pairs, so bands may run at once.
  static void convertBand(const Picture& picture, std::uint8_t* out, int band, int bandCount);
};
