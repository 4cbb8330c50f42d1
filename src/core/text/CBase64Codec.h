#pragma once

// Base64 with the standard alphabet and "=" padding, optionally broken into lines (CR LF after
// every full line). The session manager builds Basic authorization values with it, the device
// manager its password fields. A codec object holds only its line length; any thread may use its
// own object, and a shared one once configured.

#include <climits>
#include <cstddef>
#include <string>
#include <string_view>

class CBase64Codec {
 public:
  // The line length that means one line without breaks.
  static constexpr int kNoLineBreaks = INT_MAX;

  explicit CBase64Codec(int lineLength = kNoLineBreaks) { setLineLength(lineLength); }

  // A length below 4 would split the groups of four; it is taken as no line breaks.
  void setLineLength(int lineLength) { lineLength_ = lineLength < 4 ? kNoLineBreaks : lineLength; }
  int lineLength() const { return lineLength_; }

  // Characters of the encoded form of length bytes, line breaks included, without a terminator.
  std::size_t encodedLength(std::size_t length) const;

  // Writes the encoded form and a terminating zero into out (capacity bytes). The length of the
  // encoded form; -1, with out untouched, when it and its zero do not fit, when data or out is
  // null with something to write, or when the length does not fit an int.
  int encode(const void* data, std::size_t length, char* out, std::size_t capacity) const;
  std::string encode(std::string_view bytes) const;

  // Characters outside the alphabet (line breaks, blanks) are skipped; decoding stops at the
  // first "=". Bits of an incomplete last group are dropped.
  static std::string decode(std::string_view text);

 private:
  int lineLength_ = kNoLineBreaks;
};
