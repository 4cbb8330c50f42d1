#pragma once

// Base64 of zero-terminated texts and the UTF-8 helpers that go with it. No state; any thread.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

class CBase64Coder {
 public:
  virtual ~CBase64Coder() = default;

  // Replaces the zero-terminated text in buffer (capacity bytes) by its base64 form (no line
  // breaks). False, with the text untouched, when the result and its zero do not fit.
  bool encode(char* buffer, std::size_t capacity) const;
  // The base64 form of bytes, without line breaks.
  static std::string encode(std::string_view bytes);
  // Bytes needed for the base64 form of length bytes and its terminating zero.
  static constexpr std::size_t encodedCapacity(std::size_t length) { return (length + 2) / 3 * 4 + 1; }

  // Length of the UTF-8 sequence that begins with this byte; 0 for a continuation byte.
  static int sequenceLength(unsigned char first);
  // Code point of the sequence that starts at pos; 0 when no complete sequence starts there.
  static std::uint32_t codePoint(std::string_view text, std::size_t pos);
  // Appends source to dest with every non-ASCII character written as prefix, its code point in
  // decimal digits, suffix.
  void escape(std::string& dest, const char* source, const char* prefix, const char* suffix) const;
  // Decimal digits of value into buffer (capacity bytes, zero-terminated); the digit count, or -1
  // when they do not fit.
  static int toDecimal(std::uint32_t value, char* buffer, std::size_t capacity);
};
