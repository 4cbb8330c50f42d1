#include "preview/player/AccessUnitSplitter.h"

namespace {

constexpr int kH264NalIdr = 5;
constexpr int kH264NalSei = 6;
constexpr int kH264NalSps = 7;
constexpr int kH264NalPps = 8;
constexpr int kH264NalDelimiter = 9;
constexpr int kH265LastVcl = 31;
constexpr int kH265FirstIrap = 16;
constexpr int kH265LastIrap = 23;
constexpr int kH265Vps = 32;
constexpr int kH265PrefixSei = 39;
constexpr std::uint8_t kFirstSliceBit = 0x80;

struct Nal {
  std::size_t begin = 0;   // first byte of its start code (a leading zero of a 4-byte code included)
  std::size_t header = 0;  // first byte after the start code
};

// The next NAL unit whose start code begins at or after from; false when none.
bool nextNal(const std::uint8_t* data, std::size_t length, std::size_t from, Nal& nal) {
  for (std::size_t i = from; i + 3 <= length; ++i) {
    if (data[i] != 0 || data[i + 1] != 0 || data[i + 2] != 1) continue;
    nal.begin = (i > from && data[i - 1] == 0) ? i - 1 : i;
    nal.header = i + 3;
    return true;
  }
  return false;
}

struct NalInfo {
  bool picture = false;     // a slice
  bool firstSlice = false;  // the first slice of its picture
  bool startsUnit = false;  // a non-picture NAL that opens the next unit when it follows a picture
  bool key = false;
};

NalInfo describe(AccessUnitSplitter::Codec codec, const std::uint8_t* data, std::size_t length, std::size_t header) {
  NalInfo info;
  if (codec == AccessUnitSplitter::Codec::kH264) {
    if (header >= length) return info;
    const int type = data[header] & 0x1f;
    if (type >= 1 && type <= kH264NalIdr) {
      info.picture = true;
      info.key = type == kH264NalIdr;
      info.firstSlice = header + 1 < length && (data[header + 1] & kFirstSliceBit) != 0;
    } else {
      info.startsUnit = type == kH264NalSei || type == kH264NalSps || type == kH264NalPps || type == kH264NalDelimiter;
    }
    return info;
  }
  if (header + 1 >= length) return info;
  const int type = (data[header] >> 1) & 0x3f;
  if (type <= kH265LastVcl) {
    info.picture = true;
    info.key = type >= kH265FirstIrap && type <= kH265LastIrap;
    info.firstSlice = header + 2 < length && (data[header + 2] & kFirstSliceBit) != 0;
  } else {
    info.startsUnit = type >= kH265Vps && type <= kH265PrefixSei;
  }
  return info;
}

}  // namespace

long AccessUnitSplitter::findAccessUnit(Codec codec, const std::uint8_t* data, std::size_t length) {
  if (!data) return kNoEnd;
  bool seenPicture = false;
  Nal nal;
  for (std::size_t from = 0; nextNal(data, length, from, nal); from = nal.header) {
    const NalInfo info = describe(codec, data, length, nal.header);
    if (seenPicture && ((info.picture && info.firstSlice) || info.startsUnit)) return static_cast<long>(nal.begin);
    if (info.picture) seenPicture = true;
  }
  return kNoEnd;
}

std::vector<AccessUnitSplitter::Unit> AccessUnitSplitter::split(Codec codec, const std::uint8_t* data,
                                                                std::size_t length) {
  std::vector<Unit> units;
  if (!data) return units;
  Nal first;
  if (!nextNal(data, length, 0, first)) return units;
  std::size_t offset = first.begin;
  while (offset < length) {
    const long found = findAccessUnit(codec, data + offset, length - offset);
    // A unit of zero length would not advance; it cannot happen, since a unit ends only after
    // a picture, but the guard keeps the walk finite on any input.
    const std::size_t unitLength = found > 0 ? static_cast<std::size_t>(found) : length - offset;
    units.push_back({offset, unitLength, containsKeyPicture(codec, data + offset, unitLength)});
    offset += unitLength;
  }
  return units;
}

bool AccessUnitSplitter::containsKeyPicture(Codec codec, const std::uint8_t* data, std::size_t length) {
  if (!data) return false;
  Nal nal;
  for (std::size_t from = 0; nextNal(data, length, from, nal); from = nal.header) {
    if (describe(codec, data, length, nal.header).key) return true;
  }
  return false;
}
