#include "core/text/CBase64Coder.h"

#include <openssl/evp.h>

#include <algorithm>
#include <cstring>
#include <string>

bool CBase64Coder::encode(char* buffer, std::size_t capacity) const {
  if (!buffer) return false;
  const std::size_t length = strnlen(buffer, capacity);
  if (length == capacity || encodedCapacity(length) > capacity) return false;
  const std::string encoded = encode(std::string_view(buffer, length));
  std::memcpy(buffer, encoded.c_str(), encoded.size() + 1);
  return true;
}

std::string CBase64Coder::encode(std::string_view bytes) {
  std::string out(encodedCapacity(bytes.size()), '\0');
  std::size_t written = 0;
  // EVP_EncodeBlock takes an int length: feed it in whole groups of three bytes.
  constexpr std::size_t kPart = 3 * 1024 * 1024;
  for (std::size_t done = 0; done < bytes.size(); done += kPart) {
    const std::size_t part = std::min(kPart, bytes.size() - done);
    written += static_cast<std::size_t>(EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data() + written),
                                                        reinterpret_cast<const unsigned char*>(bytes.data() + done),
                                                        static_cast<int>(part)));
  }
  out.resize(written);
  return out;
}

int CBase64Coder::sequenceLength(unsigned char first) {
  if (first < 0x80) return 1;
  if (first < 0xC0) return 0;
  if (first < 0xE0) return 2;
  if (first < 0xF0) return 3;
  if (first < 0xF8) return 4;
  if (first < 0xFC) return 5;
  return 6;
}

std::uint32_t CBase64Coder::codePoint(std::string_view text, std::size_t pos) {
  if (pos >= text.size()) return 0;
  const auto first = static_cast<unsigned char>(text[pos]);
  const int length = sequenceLength(first);
  if (length == 0 || pos + static_cast<std::size_t>(length) > text.size()) return 0;
  if (length == 1) return first;
  // The lead byte keeps 7 - length payload bits; each continuation byte adds six.
  std::uint32_t value = first & (0x7Fu >> length);
  for (int i = 1; i < length; ++i) {
    const auto next = static_cast<unsigned char>(text[pos + static_cast<std::size_t>(i)]);
    if ((next & 0xC0) != 0x80) return 0;
    value = (value << 6) | (next & 0x3Fu);
  }
  return value;
}

void CBase64Coder::escape(std::string& dest, const char* source, const char* prefix, const char* suffix) const {
  if (!source) return;
  const std::string_view text(source);
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    const int length = sequenceLength(byte);
    if (length == 1) {
      dest += text[i];
    } else if (length > 1) {
      if (prefix) dest += prefix;
      dest += std::to_string(codePoint(text, i));
      if (suffix) dest += suffix;
    }
  }
}

int CBase64Coder::toDecimal(std::uint32_t value, char* buffer, std::size_t capacity) {
  const std::string digits = std::to_string(value);
  if (!buffer || digits.size() + 1 > capacity) return -1;
  std::memcpy(buffer, digits.c_str(), digits.size() + 1);
  return static_cast<int>(digits.size());
}
