#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Finds the access units (one picture each, with the parameter sets before it) of an Annex B
// H.264 or H.265 stream. A unit ends where a NAL unit starts a new picture: the first slice of
// the next picture, or a parameter set, delimiter or prefix SEI after a picture. Reads only
// inside the buffer whatever its content.
class AccessUnitSplitter {
 public:
  enum class Codec { kH264, kH265 };

  struct Unit {
    std::size_t offset = 0;
    std::size_t length = 0;
    bool keyFrame = false;  // holds an IDR (H.264) or IRAP (H.265) picture
  };

  static constexpr long kNoEnd = -1;

  // Length of the first access unit, or kNoEnd when none ends inside the buffer (the whole
  // buffer may then still be the start of one).
  static long findAccessUnit(Codec codec, const std::uint8_t* data, std::size_t length);
  // Every access unit of a whole stream; the last one runs to the end of the buffer. Bytes
  // before the first start code are skipped.
  static std::vector<Unit> split(Codec codec, const std::uint8_t* data, std::size_t length);
  // Whether the bytes hold a key picture.
  static bool containsKeyPicture(Codec codec, const std::uint8_t* data, std::size_t length);
};
