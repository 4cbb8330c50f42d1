#include "core/text/CBase64Codec.h"

#include <array>
#include <cstring>

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

constexpr std::array<signed char, 256> makeDecodeTable() {
  std::array<signed char, 256> table{};
  for (auto& entry : table) entry = -1;
  for (int i = 0; i < 64; ++i) table[static_cast<unsigned char>(kAlphabet[i])] = static_cast<signed char>(i);
  return table;
}

constexpr std::array<signed char, 256> kDecodeTable = makeDecodeTable();

}  // namespace

std::size_t CBase64Codec::encodedLength(std::size_t length) const {
  const std::size_t characters = (length + 2) / 3 * 4;
  if (lineLength_ == kNoLineBreaks || characters == 0) return characters;
  const auto line = static_cast<std::size_t>(lineLength_);
  // A break between lines, none after the last one.
  return characters + (characters - 1) / line * 2;
}

std::string CBase64Codec::encode(std::string_view bytes) const {
  std::string out;
  out.reserve(encodedLength(bytes.size()));
  const auto line = static_cast<std::size_t>(lineLength_);
  std::size_t column = 0;
  const auto put = [&](char c) {
    if (lineLength_ != kNoLineBreaks && column == line) {
      out += "\r\n";
      column = 0;
    }
    out += c;
    ++column;
  };
  const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
  std::size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    const unsigned value = (data[i] << 16) | (data[i + 1] << 8) | data[i + 2];
    put(kAlphabet[(value >> 18) & 0x3F]);
    put(kAlphabet[(value >> 12) & 0x3F]);
    put(kAlphabet[(value >> 6) & 0x3F]);
    put(kAlphabet[value & 0x3F]);
  }
  const std::size_t rest = bytes.size() - i;
  if (rest > 0) {
    const unsigned value = (data[i] << 16) | (rest == 2 ? data[i + 1] << 8 : 0);
    put(kAlphabet[(value >> 18) & 0x3F]);
    put(kAlphabet[(value >> 12) & 0x3F]);
    put(rest == 2 ? kAlphabet[(value >> 6) & 0x3F] : '=');
    put('=');
  }
  return out;
}

int CBase64Codec::encode(const void* data, std::size_t length, char* out, std::size_t capacity) const {
  const std::size_t needed = encodedLength(length);
  if (!out || (length > 0 && !data) || needed >= capacity || needed > static_cast<std::size_t>(INT_MAX)) return -1;
  const std::string encoded = encode(std::string_view(static_cast<const char*>(data), length));
  std::memcpy(out, encoded.c_str(), encoded.size() + 1);
  return static_cast<int>(encoded.size());
}

std::string CBase64Codec::decode(std::string_view text) {
  std::string out;
  out.reserve(text.size() / 4 * 3 + 3);
  unsigned bits = 0;
  int count = 0;
  for (const char c : text) {
    if (c == '=') break;
    const int value = kDecodeTable[static_cast<unsigned char>(c)];
    if (value < 0) continue;
    bits = ((bits << 6) | static_cast<unsigned>(value)) & 0xFFFFu;
    count += 6;
    if (count >= 8) {
      count -= 8;
      out += static_cast<char>((bits >> count) & 0xFF);
    }
  }
  return out;
}
