#include "pages/code/StreamEncodingBlock.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace {

std::uint16_t load16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }

std::uint32_t load32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

void store16(std::uint8_t* p, std::uint16_t v) {
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8);
}

void store32(std::uint8_t* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

void append32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// A list of 16-bit rates ended by a 0 entry or by its slots.
std::vector<std::uint16_t> loadRates(const std::uint8_t* p, std::size_t slots) {
  std::vector<std::uint16_t> rates;
  for (std::size_t i = 0; i < slots; ++i) {
    const std::uint16_t rate = load16(p + 2 * i);
    if (rate == 0) break;
    rates.push_back(rate);
  }
  return rates;
}

void storeRates(std::uint8_t* p, const std::vector<std::uint16_t>& rates, std::size_t slots) {
  for (std::size_t i = 0; i < slots && i < rates.size(); ++i) store16(p + 2 * i, rates[i]);
}

bool sameText(const std::string& a, const char* b) {
  const std::size_t n = std::strlen(b);
  if (a.size() != n) return false;
  for (std::size_t i = 0; i < n; ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

template <typename T>
StreamEncodingBlock::Item itemOf(std::uint16_t id, const std::vector<T>& values) {
  StreamEncodingBlock::Item item;
  item.id = id;
  item.elementSize = static_cast<std::uint16_t>(sizeof(T));
  item.count = static_cast<std::uint16_t>(values.size());
  for (const T v : values) {
    if constexpr (sizeof(T) == 1) {
      item.data.push_back(v);
    } else {
      append32(item.data, v);
    }
  }
  return item;
}

}  // namespace

std::uint32_t StreamEncodingBlock::Item::value(std::size_t index) const {
  const std::size_t size = elementSize;
  if (index >= count || (index + 1) * size > data.size()) return 0;
  const std::uint8_t* p = data.data() + index * size;
  switch (size) {
    case 1:
      return p[0];
    case 2:
      return load16(p);
    case 4:
      return load32(p);
    default:
      return 0;
  }
}

StreamEncodingBlock::ResolutionEntry StreamEncodingBlock::ResolutionEntry::decode(const std::uint8_t* data) {
  ResolutionEntry entry;
  entry.streamIndex = load32(data);
  entry.resolutionId = load32(data + 4);
  entry.maxFrameRate = load32(data + 8);
  // The device's name need not end in a zero: it is cut to what the field leaves room for.
  const auto* name = reinterpret_cast<const char*>(data + 12);
  entry.name.assign(name, strnlen(name, kNameSize - 1));
  entry.h264 = loadRates(data + 28, kH264Rates);
  entry.h265 = loadRates(data + 40, kH265Rates);
  entry.mjpeg = loadRates(data + 52, kMjpegRates);
  return entry;
}

std::array<std::uint8_t, StreamEncodingBlock::ResolutionEntry::kSize> StreamEncodingBlock::ResolutionEntry::encode()
    const {
  std::array<std::uint8_t, kSize> out{};
  store32(out.data(), streamIndex);
  store32(out.data() + 4, resolutionId);
  store32(out.data() + 8, maxFrameRate);
  std::memcpy(out.data() + 12, name.data(), std::min(name.size(), kNameSize - 1));
  storeRates(out.data() + 28, h264, kH264Rates);
  storeRates(out.data() + 40, h265, kH265Rates);
  storeRates(out.data() + 52, mjpeg, kMjpegRates);
  return out;
}

const std::vector<std::uint16_t>& StreamEncodingBlock::ResolutionEntry::ratesFor(const std::string& encodeType) const {
  if (sameText(encodeType, "H265")) return h265;
  if (sameText(encodeType, "MJPEG")) return mjpeg;
  return h264;
}

std::uint16_t StreamEncodingBlock::elementSize(std::uint16_t id) {
  switch (id) {
    case kFrameRate:
    case kBitRateType:
    case kQualityLevels:
      return 1;
    case kResolutionId:
    case kBitRate:
    case kGop:
    case kProfile:
    case kQuality:
    case kEncodeTypeCaps:
    case kProfileCaps:
    case kEncodeType:
      return 4;
    case kResolutionCaps:
      return static_cast<std::uint16_t>(ResolutionEntry::kSize);
    default:
      return 0;
  }
}

StreamEncodingBlock::ReadResult StreamEncodingBlock::read(const std::uint8_t* data, std::size_t size,
                                                          std::vector<Item>& items) {
  items.clear();
  if (!data || size < kHeadSize) return ReadResult::kTooShort;
  if (load32(data) != size) return ReadResult::kLengthMismatch;
  const std::uint32_t heads = load32(data + 4);
  if (heads > (size - kHeadSize) / kItemHeadSize) return ReadResult::kTooManyHeads;
  std::size_t offset = kHeadSize + static_cast<std::size_t>(heads) * kItemHeadSize;
  std::vector<Item> read;
  read.reserve(heads);
  for (std::uint32_t i = 0; i < heads; ++i) {
    const std::uint8_t* head = data + kHeadSize + static_cast<std::size_t>(i) * kItemHeadSize;
    Item item;
    item.id = load16(head);
    item.count = load16(head + 2);
    const std::size_t length = load16(head + 4);
    item.elementSize = load16(head + 6);
    if (static_cast<std::size_t>(item.count) * item.elementSize != length) return ReadResult::kBadItemLength;
    if (length > size - offset) return ReadResult::kItemPastEnd;
    const std::uint16_t known = elementSize(item.id);
    if (known != 0 && item.count > 0 && item.elementSize != known) return ReadResult::kBadElementSize;
    item.data.assign(data + offset, data + offset + length);
    offset += length;
    read.push_back(std::move(item));
  }
  if (offset != size) return ReadResult::kTrailingBytes;
  items = std::move(read);
  return ReadResult::kOk;
}

std::vector<std::uint8_t> StreamEncodingBlock::write(const std::vector<Item>& items) {
  std::vector<std::uint8_t> out(kHeadSize + items.size() * kItemHeadSize, 0);
  std::size_t at = kHeadSize;
  for (const Item& item : items) {
    store16(out.data() + at, item.id);
    store16(out.data() + at + 2, item.count);
    store16(out.data() + at + 4, static_cast<std::uint16_t>(item.data.size()));
    store16(out.data() + at + 6, item.elementSize);
    at += kItemHeadSize;
  }
  for (const Item& item : items) out.insert(out.end(), item.data.begin(), item.data.end());
  store32(out.data(), static_cast<std::uint32_t>(out.size()));
  store32(out.data() + 4, static_cast<std::uint32_t>(items.size()));
  store32(out.data() + 8, 1);
  return out;
}

std::vector<std::uint8_t> StreamEncodingBlock::build(const std::vector<StreamSetting>& streams) {
  std::vector<std::uint32_t> resolution, quality, bitRate, gop, encode, profile;
  std::vector<std::uint8_t> frameRate, bitRateType;
  for (const StreamSetting& s : streams) {
    resolution.push_back(s.resolutionId);
    frameRate.push_back(s.frameRate);
    bitRateType.push_back(s.bitRateType);
    quality.push_back(s.quality);
    bitRate.push_back(s.bitRate);
    gop.push_back(s.gop);
    encode.push_back(s.encodeType);
    profile.push_back(s.profile);
  }
  return write({itemOf(kResolutionId, resolution), itemOf(kFrameRate, frameRate), itemOf(kBitRateType, bitRateType),
                itemOf(kQuality, quality), itemOf(kBitRate, bitRate), itemOf(kGop, gop), itemOf(kEncodeType, encode),
                itemOf(kProfile, profile)});
}

std::vector<std::uint8_t> StreamEncodingBlock::query(const std::vector<std::uint16_t>& ids) {
  std::vector<Item> items;
  for (const std::uint16_t id : ids) {
    Item item;
    item.id = id;
    item.elementSize = elementSize(id);
    items.push_back(item);
  }
  return write(items);
}

const char* StreamEncodingBlock::describe(ReadResult result) {
  switch (result) {
    case ReadResult::kOk:
      return "ok";
    case ReadResult::kTooShort:
      return "shorter than its head";
    case ReadResult::kLengthMismatch:
      return "total length differs from the bytes received";
    case ReadResult::kTooManyHeads:
      return "more item heads than the block holds";
    case ReadResult::kBadItemLength:
      return "an item's length is not its count times its element size";
    case ReadResult::kItemPastEnd:
      return "an item runs past the block's end";
    case ReadResult::kTrailingBytes:
      return "bytes after the last item";
    case ReadResult::kBadElementSize:
      return "an item's elements are not of their size";
  }
  return "unknown";
}
