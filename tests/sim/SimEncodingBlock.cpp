#include "SimEncodingBlock.h"

#include <algorithm>
#include <cstring>

#include "SimStreamSettings.h"

namespace SimEncodingBlock {

namespace {

constexpr std::size_t kHeadSize = 12;
constexpr std::size_t kItemHeadSize = 8;

std::uint32_t read32(const std::string& s, std::size_t at) {
  std::uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(s[at + static_cast<std::size_t>(i)]);
  return v;
}

std::uint16_t read16(const std::string& s, std::size_t at) {
  return static_cast<std::uint16_t>(static_cast<unsigned char>(s[at]) | (static_cast<unsigned char>(s[at + 1]) << 8));
}

void put32(std::string& s, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) s += static_cast<char>((v >> (8 * i)) & 0xFF);
}

void put16(std::string& s, std::uint16_t v) {
  s += static_cast<char>(v & 0xFF);
  s += static_cast<char>(v >> 8);
}

Item words(std::uint16_t id, const std::vector<std::uint32_t>& values) {
  Item item{id, 4, static_cast<std::uint16_t>(values.size()), {}};
  for (std::uint32_t v : values) put32(item.data, v);
  return item;
}

Item bytes(std::uint16_t id, const std::vector<std::uint8_t>& values) {
  Item item{id, 1, static_cast<std::uint16_t>(values.size()), {}};
  for (std::uint8_t v : values) item.data += static_cast<char>(v);
  return item;
}

std::string resolutionEntry(int stream, const SimStreamSettings::Resolution& r) {
  std::string entry;
  put32(entry, static_cast<std::uint32_t>(stream - 1));
  put32(entry, static_cast<std::uint32_t>(r.id));
  put32(entry, static_cast<std::uint32_t>(r.maxFrameRate));
  std::string name(16, '\0');
  std::memcpy(name.data(), r.name, std::min<std::size_t>(std::strlen(r.name), 15));
  entry += name;
  const auto list = [&](const char* type, std::size_t slots) {
    std::vector<int> rates = SimStreamSettings::bitRates(r.name, type);
    for (std::size_t i = 0; i < slots; ++i) put16(entry, i < rates.size() ? static_cast<std::uint16_t>(rates[i]) : 0);
  };
  list("h264", 6);
  list("h265", 6);
  list("mjpeg", 8);
  return entry;
}

}  // namespace

bool parse(const std::string& block, std::vector<Item>& items) {
  items.clear();
  if (block.size() < kHeadSize || read32(block, 0) != block.size()) return false;
  const std::uint32_t heads = read32(block, 4);
  if (heads > (block.size() - kHeadSize) / kItemHeadSize) return false;
  std::size_t data = kHeadSize + heads * kItemHeadSize;
  for (std::uint32_t i = 0; i < heads; ++i) {
    const std::size_t at = kHeadSize + i * kItemHeadSize;
    Item item;
    item.id = read16(block, at);
    item.count = read16(block, at + 2);
    const std::uint16_t length = read16(block, at + 4);
    item.elementSize = read16(block, at + 6);
    if (static_cast<std::size_t>(item.count) * item.elementSize != length || length > block.size() - data) return false;
    item.data = block.substr(data, length);
    data += length;
    items.push_back(std::move(item));
  }
  return data == block.size();
}

std::string serialize(const std::vector<Item>& items) {
  std::string heads;
  std::string data;
  for (const Item& item : items) {
    put16(heads, item.id);
    put16(heads, item.count);
    put16(heads, static_cast<std::uint16_t>(item.data.size()));
    put16(heads, item.elementSize);
    data += item.data;
  }
  std::string out;
  put32(out, static_cast<std::uint32_t>(kHeadSize + heads.size() + data.size()));
  put32(out, static_cast<std::uint32_t>(items.size()));
  put32(out, 1);
  return out + heads + data;
}

std::string factoryBlock(const SimDeviceConfig& config) {
  const int streams = std::clamp(config.streams, 1, SimStreamSettings::kMaxStreams);
  Item caps{kResolutionCaps, static_cast<std::uint16_t>(kResolutionEntrySize), 0, {}};
  std::vector<std::uint32_t> encodeMasks, profileMasks, resolution, quality, bitRate, gop, encode, profile;
  std::vector<std::uint8_t> frameRate, bitRateType;
  for (int stream = 1; stream <= streams; ++stream) {
    const auto& resolutions = SimStreamSettings::streamResolutions(stream);
    for (const auto& r : resolutions) {
      caps.data += resolutionEntry(stream, r);
      ++caps.count;
    }
    std::uint32_t mask = 0;
    for (const std::string& type : SimStreamSettings::streamEncodeTypes(stream))
      mask |= type == "h264" ? 1u : type == "mjpeg" ? 2u : type == "h265" ? 4u : 0u;
    encodeMasks.push_back(mask);
    profileMasks.push_back(stream == 1 ? 3u : 1u);
    const auto& first = resolutions.front();
    const int fps = std::min(first.maxFrameRate, 25);
    resolution.push_back(static_cast<std::uint32_t>(first.id));
    frameRate.push_back(static_cast<std::uint8_t>(fps));
    bitRateType.push_back(stream % 2 == 1 ? 1 : 2);
    quality.push_back(4);
    const std::vector<int> rates = SimStreamSettings::bitRates(first.name, "h264");
    bitRate.push_back(static_cast<std::uint32_t>(rates[rates.size() / 2]));
    gop.push_back(static_cast<std::uint32_t>(2 * fps));
    encode.push_back(1);
    profile.push_back(1);
  }
  const std::vector<Item> items = {caps,
                                   bytes(kQualityLevels, {5}),
                                   words(kEncodeTypeCaps, encodeMasks),
                                   words(kProfileCaps, profileMasks),
                                   words(kResolutionId, resolution),
                                   bytes(kFrameRate, frameRate),
                                   bytes(kBitRateType, bitRateType),
                                   words(kQuality, quality),
                                   words(kBitRate, bitRate),
                                   words(kGop, gop),
                                   words(kEncodeType, encode),
                                   words(kProfile, profile)};
  return serialize(items);
}

bool isQuery(const std::string& block) {
  std::vector<Item> items;
  if (!parse(block, items) || items.empty()) return false;
  return std::all_of(items.begin(), items.end(), [](const Item& item) { return item.count == 0; });
}

bool merge(std::string& stored, const std::string& written) {
  std::vector<Item> current, incoming;
  if (!parse(stored, current) || !parse(written, incoming)) return false;
  for (Item& item : incoming) {
    const auto same = std::find_if(current.begin(), current.end(), [&](const Item& c) { return c.id == item.id; });
    if (same != current.end())
      *same = std::move(item);
    else
      current.push_back(std::move(item));
  }
  stored = serialize(current);
  return true;
}

long element(const std::string& block, std::uint16_t id, int index) {
  std::vector<Item> items;
  if (!parse(block, items) || index < 0) return -1;
  for (const Item& item : items) {
    if (item.id != id || index >= item.count) continue;
    const std::size_t at = static_cast<std::size_t>(index) * item.elementSize;
    if (item.elementSize == 1) return static_cast<unsigned char>(item.data[at]);
    if (item.elementSize == 4) return static_cast<long>(read32(item.data, at));
  }
  return -1;
}

}  // namespace SimEncodingBlock
