#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "SimDevice.h"

// The binary encoding block a camera reads and writes over the framed protocol's configuration
// commands: a 12-byte head (total length, item count, 1), one 8-byte head per item (id, element
// count, byte length, element size, 16 bits each, little-endian) and the items' data in head
// order. A read request is such a block whose items carry no elements: the ids asked for.
namespace SimEncodingBlock {

struct Item {
  std::uint16_t id = 0;
  std::uint16_t elementSize = 0;
  std::uint16_t count = 0;
  std::string data;  // count × elementSize bytes
};

enum : std::uint16_t {
  kResolutionId = 1794,
  kBitRate = 1795,
  kFrameRate = 1796,
  kBitRateType = 1797,
  kGop = 1798,
  kProfile = 1799,
  kQuality = 1805,
  kQualityLevels = 3614,
  kResolutionCaps = 3646,
  kEncodeTypeCaps = 3681,
  kProfileCaps = 3682,
  kEncodeType = 3895,
};
constexpr std::size_t kResolutionEntrySize = 68;

// False for anything that is not a whole, consistent block.
bool parse(const std::string& bytes, std::vector<Item>& items);
std::string serialize(const std::vector<Item>& items);

// The factory block of a camera: its streams' resolutions, encode types and profiles, and their
// current settings.
std::string factoryBlock(const SimDeviceConfig& config);
// Whether a read request's data is a block of ids (no elements).
bool isQuery(const std::string& bytes);
// The written block's items replace the stored ones of the same id; false (stored unchanged)
// when either is no block.
bool merge(std::string& stored, const std::string& written);
// One u32 or byte element of an item of a block; -1 when absent.
long element(const std::string& block, std::uint16_t id, int index);

}  // namespace SimEncodingBlock
