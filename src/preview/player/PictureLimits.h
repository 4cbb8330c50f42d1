#pragma once

#include <cstdint>

// The largest picture a live view decodes. A camera's parameter sets decide how much the decoder
// allocates, so a stream that claims more than this is refused before its first picture is
// made. The default takes the program's cameras: 4K (4096 x 2160) and 12-megapixel sensors
// (4096 x 3072, 4000 x 3000).
struct PictureLimits {
  static constexpr std::uint32_t kDefaultMaxWidth = 8192;
  static constexpr std::uint32_t kDefaultMaxHeight = 8192;
  static constexpr std::uint64_t kDefaultMaxPixels = 4096ull * 3072ull;

  std::uint32_t maxWidth = kDefaultMaxWidth;
  std::uint32_t maxHeight = kDefaultMaxHeight;
  std::uint64_t maxPixels = kDefaultMaxPixels;

  bool allows(std::uint32_t width, std::uint32_t height) const {
    return width <= maxWidth && height <= maxHeight && std::uint64_t{width} * height <= maxPixels;
  }

  // The setting every decoder opened afterwards takes. Any thread.
  static PictureLimits current();
  static void setCurrent(const PictureLimits& limits);
};
