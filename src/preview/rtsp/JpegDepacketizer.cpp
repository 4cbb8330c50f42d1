#include "preview/rtsp/JpegDepacketizer.h"

#include <algorithm>
#include <array>

namespace {

constexpr std::size_t kMainHeaderSize = 8;
constexpr std::size_t kRestartHeaderSize = 4;
constexpr std::size_t kQuantHeaderSize = 4;
constexpr std::uint8_t kRestartTypeFirst = 64;
constexpr std::uint8_t kRestartTypeLast = 127;
constexpr std::uint8_t kInBandTablesFirstQ = 128;

// The example tables of the JPEG standard in zig-zag order, scaled by the Q factor.
constexpr std::array<std::uint8_t, 64> kLumaQuantizer = {
    16, 11,  12, 14, 12, 10, 16,  14,  13,  14, 18, 17,  16,  19,  24,  40,  26, 24,  22,  22, 24, 49,
    35, 37,  29, 40, 58, 51, 61,  60,  57,  51, 56, 55,  64,  72,  92,  78,  64, 68,  87,  69, 55, 56,
    80, 109, 81, 87, 95, 98, 103, 104, 103, 62, 77, 113, 121, 112, 100, 120, 92, 101, 103, 99};
constexpr std::array<std::uint8_t, 64> kChromaQuantizer = {
    17, 18, 18, 24, 21, 24, 47, 26, 26, 47, 99, 66, 56, 66, 99, 99, 99, 99, 99, 99, 99, 99,
    99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99,
    99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99};

// The standard Huffman tables: code counts per length, then the symbols.
constexpr std::array<std::uint8_t, 16> kDcLumaCounts = {0, 1, 5, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0};
constexpr std::array<std::uint8_t, 16> kDcChromaCounts = {0, 3, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0};
constexpr std::array<std::uint8_t, 12> kDcSymbols = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
constexpr std::array<std::uint8_t, 16> kAcLumaCounts = {0, 2, 1, 3, 3, 2, 4, 3, 5, 5, 4, 4, 0, 0, 1, 0x7d};
constexpr std::array<std::uint8_t, 162> kAcLumaSymbols = {
    0x01, 0x02, 0x03, 0x00, 0x04, 0x11, 0x05, 0x12, 0x21, 0x31, 0x41, 0x06, 0x13, 0x51, 0x61, 0x07, 0x22, 0x71,
    0x14, 0x32, 0x81, 0x91, 0xa1, 0x08, 0x23, 0x42, 0xb1, 0xc1, 0x15, 0x52, 0xd1, 0xf0, 0x24, 0x33, 0x62, 0x72,
    0x82, 0x09, 0x0a, 0x16, 0x17, 0x18, 0x19, 0x1a, 0x25, 0x26, 0x27, 0x28, 0x29, 0x2a, 0x34, 0x35, 0x36, 0x37,
    0x38, 0x39, 0x3a, 0x43, 0x44, 0x45, 0x46, 0x47, 0x48, 0x49, 0x4a, 0x53, 0x54, 0x55, 0x56, 0x57, 0x58, 0x59,
    0x5a, 0x63, 0x64, 0x65, 0x66, 0x67, 0x68, 0x69, 0x6a, 0x73, 0x74, 0x75, 0x76, 0x77, 0x78, 0x79, 0x7a, 0x83,
    0x84, 0x85, 0x86, 0x87, 0x88, 0x89, 0x8a, 0x92, 0x93, 0x94, 0x95, 0x96, 0x97, 0x98, 0x99, 0x9a, 0xa2, 0xa3,
    0xa4, 0xa5, 0xa6, 0xa7, 0xa8, 0xa9, 0xaa, 0xb2, 0xb3, 0xb4, 0xb5, 0xb6, 0xb7, 0xb8, 0xb9, 0xba, 0xc2, 0xc3,
    0xc4, 0xc5, 0xc6, 0xc7, 0xc8, 0xc9, 0xca, 0xd2, 0xd3, 0xd4, 0xd5, 0xd6, 0xd7, 0xd8, 0xd9, 0xda, 0xe1, 0xe2,
    0xe3, 0xe4, 0xe5, 0xe6, 0xe7, 0xe8, 0xe9, 0xea, 0xf1, 0xf2, 0xf3, 0xf4, 0xf5, 0xf6, 0xf7, 0xf8, 0xf9, 0xfa};
constexpr std::array<std::uint8_t, 16> kAcChromaCounts = {0, 2, 1, 2, 4, 4, 3, 4, 7, 5, 4, 4, 0, 1, 2, 0x77};
constexpr std::array<std::uint8_t, 162> kAcChromaSymbols = {
    0x00, 0x01, 0x02, 0x03, 0x11, 0x04, 0x05, 0x21, 0x31, 0x06, 0x12, 0x41, 0x51, 0x07, 0x61, 0x71, 0x13, 0x22,
    0x32, 0x81, 0x08, 0x14, 0x42, 0x91, 0xa1, 0xb1, 0xc1, 0x09, 0x23, 0x33, 0x52, 0xf0, 0x15, 0x62, 0x72, 0xd1,
    0x0a, 0x16, 0x24, 0x34, 0xe1, 0x25, 0xf1, 0x17, 0x18, 0x19, 0x1a, 0x26, 0x27, 0x28, 0x29, 0x2a, 0x35, 0x36,
    0x37, 0x38, 0x39, 0x3a, 0x43, 0x44, 0x45, 0x46, 0x47, 0x48, 0x49, 0x4a, 0x53, 0x54, 0x55, 0x56, 0x57, 0x58,
    0x59, 0x5a, 0x63, 0x64, 0x65, 0x66, 0x67, 0x68, 0x69, 0x6a, 0x73, 0x74, 0x75, 0x76, 0x77, 0x78, 0x79, 0x7a,
    0x82, 0x83, 0x84, 0x85, 0x86, 0x87, 0x88, 0x89, 0x8a, 0x92, 0x93, 0x94, 0x95, 0x96, 0x97, 0x98, 0x99, 0x9a,
    0xa2, 0xa3, 0xa4, 0xa5, 0xa6, 0xa7, 0xa8, 0xa9, 0xaa, 0xb2, 0xb3, 0xb4, 0xb5, 0xb6, 0xb7, 0xb8, 0xb9, 0xba,
    0xc2, 0xc3, 0xc4, 0xc5, 0xc6, 0xc7, 0xc8, 0xc9, 0xca, 0xd2, 0xd3, 0xd4, 0xd5, 0xd6, 0xd7, 0xd8, 0xd9, 0xda,
    0xe2, 0xe3, 0xe4, 0xe5, 0xe6, 0xe7, 0xe8, 0xe9, 0xea, 0xf2, 0xf3, 0xf4, 0xf5, 0xf6, 0xf7, 0xf8, 0xf9, 0xfa};

void scaleTable(const std::array<std::uint8_t, 64>& base, int q, std::uint8_t* out) {
  const int factor = std::clamp(q, 1, 99);
  const int scale = q < 50 ? 5000 / factor : 200 - factor * 2;
  for (std::size_t i = 0; i < 64; ++i)
    out[i] = static_cast<std::uint8_t>(std::clamp((base[i] * scale + 50) / 100, 1, 255));
}

void put16(std::vector<std::uint8_t>& out, std::size_t value) {
  out.push_back(static_cast<std::uint8_t>(value >> 8));
  out.push_back(static_cast<std::uint8_t>(value));
}

template <std::size_t N>
void putHuffman(std::vector<std::uint8_t>& out, std::uint8_t classAndId, const std::array<std::uint8_t, 16>& counts,
                const std::array<std::uint8_t, N>& symbols) {
  out.insert(out.end(), {0xFF, 0xC4});
  put16(out, 2 + 1 + 16 + N);
  out.push_back(classAndId);
  out.insert(out.end(), counts.begin(), counts.end());
  out.insert(out.end(), symbols.begin(), symbols.end());
}

}  // namespace

void JpegDepacketizer::startUnit() {
  started_ = false;
  scanStart_ = 0;
}

void JpegDepacketizer::writeHeaders(std::uint8_t type, const std::uint8_t* tables, std::size_t tableLength,
                                    std::uint8_t tablePrecision, std::uint16_t restartInterval) {
  std::vector<std::uint8_t> h;
  h.reserve(700);
  h.insert(h.end(), {0xFF, 0xD8});
  // One 64-byte table per component class; a single table serves both.
  const std::size_t tableCount = tableLength >= 128 ? 2 : 1;
  for (std::size_t t = 0; t < 2; ++t) {
    const std::size_t source = std::min(t, tableCount - 1);
    const bool wide = (tablePrecision >> source) & 1;  // 16-bit entries
    const std::size_t size = wide ? 128 : 64;
    std::size_t offset = 0;
    for (std::size_t i = 0; i < source; ++i) offset += ((tablePrecision >> i) & 1) ? 128 : 64;
    if (offset + size > tableLength) {
      markBroken();
      return;
    }
    h.insert(h.end(), {0xFF, 0xDB});
    put16(h, 2 + 1 + size);
    h.push_back(static_cast<std::uint8_t>((wide ? 0x10 : 0) | t));
    h.insert(h.end(), tables + offset, tables + offset + size);
  }
  if (restartInterval) {
    h.insert(h.end(), {0xFF, 0xDD, 0x00, 0x04});
    put16(h, restartInterval);
  }
  h.insert(h.end(), {0xFF, 0xC0});
  put16(h, 17);
  h.push_back(8);
  put16(h, height_);
  put16(h, width_);
  h.push_back(3);
  // Type 0: 4:2:2 (luma 2x1); type 1: 4:2:0 (luma 2x2).
  h.insert(h.end(), {1, static_cast<std::uint8_t>((type & 1) ? 0x22 : 0x21), 0, 2, 0x11, 1, 3, 0x11, 1});
  putHuffman(h, 0x00, kDcLumaCounts, kDcSymbols);
  putHuffman(h, 0x10, kAcLumaCounts, kAcLumaSymbols);
  putHuffman(h, 0x01, kDcChromaCounts, kDcSymbols);
  putHuffman(h, 0x11, kAcChromaCounts, kAcChromaSymbols);
  h.insert(h.end(), {0xFF, 0xDA, 0x00, 0x0C, 0x03, 0x01, 0x00, 0x02, 0x11, 0x03, 0x11, 0x00, 0x3F, 0x00});
  append(h.data(), h.size());
}

void JpegDepacketizer::appendPayload(const RtpPacket& packet, bool gap) {
  const std::uint8_t* p = packet.payload;
  const std::size_t n = packet.payloadLength;
  if (n < kMainHeaderSize) return;
  if (gap && started_) markBroken();
  const std::size_t offset = static_cast<std::size_t>(p[1]) << 16 | static_cast<std::size_t>(p[2]) << 8 | p[3];
  const std::uint8_t type = p[4];
  const std::uint8_t q = p[5];
  std::size_t at = kMainHeaderSize;
  if (type > kRestartTypeLast || (type & 0x3F) > 1) {
    markBroken();  // only the two baseline layouts are defined
    return;
  }
  std::uint16_t restartInterval = 0;
  if (type >= kRestartTypeFirst) {
    if (n - at < kRestartHeaderSize) return markBroken();
    restartInterval = static_cast<std::uint16_t>(p[at] << 8 | p[at + 1]);
    at += kRestartHeaderSize;
  }
  if (offset == 0) {
    // The first fragment: a picture that was under way without its end is given up.
    if (started_ || !unit_.empty()) {
      unit_.clear();
      markBroken();
      return;
    }
    width_ = static_cast<std::uint32_t>(p[6]) * 8;
    height_ = static_cast<std::uint32_t>(p[7]) * 8;
    if (!width_ || !height_) return markBroken();
    std::uint8_t tables[128];
    const std::uint8_t* tableData = tables;
    std::size_t tableLength = sizeof tables;
    std::uint8_t precision = 0;
    if (q >= kInBandTablesFirstQ) {
      if (n - at < kQuantHeaderSize) return markBroken();
      precision = p[at + 1];
      tableLength = static_cast<std::size_t>(p[at + 2]) << 8 | p[at + 3];
      at += kQuantHeaderSize;
      if (tableLength == 0 || tableLength > n - at) return markBroken();
      tableData = p + at;
      at += tableLength;
    } else {
      scaleTable(kLumaQuantizer, q, tables);
      scaleTable(kChromaQuantizer, q, tables + 64);
    }
    writeHeaders(type, tableData, tableLength, precision, restartInterval);
    started_ = true;
    scanStart_ = unit_.size();
    keyFrame_ = true;
  } else if (!started_) {
    return;  // the start of this picture was lost
  }
  if (unit_.size() - scanStart_ != offset) return markBroken();
  append(p + at, n - at);
}

bool JpegDepacketizer::finishUnit() {
  if (!started_ || unit_.size() <= scanStart_) return false;
  if (unit_.size() < 2 || unit_[unit_.size() - 2] != 0xFF || unit_.back() != 0xD9) {
    static constexpr std::uint8_t kEndOfImage[] = {0xFF, 0xD9};
    append(kEndOfImage, sizeof kEndOfImage);
  }
  return true;
}
