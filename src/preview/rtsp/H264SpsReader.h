#pragma once

#include <cstddef>
#include <cstdint>

// The picture size of an H.264 sequence parameter set (the whole NAL unit, header byte
// included). Reads only inside the given bytes.
class H264SpsReader {
 public:
  struct Size {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
  };
  // False when the bytes are not an SPS or end before the size.
  static bool read(const std::uint8_t* nal, std::size_t length, Size& out);
};
