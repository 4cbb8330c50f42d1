#pragma once

// Base64 (standard alphabet, "=" padding) over OpenSSL's base64 filter. Safe on any thread.

#include <string>

namespace zyr {

// noNewLine: one line without a final line break; otherwise a line break after every 64
// characters and at the end. Always true.
bool base64Encode(const std::string& input, std::string& output, bool noNewLine);

// noNewLine: the input is one line (it may be longer than 64 characters); otherwise it is broken
// into lines as base64Encode writes them. True when at least one byte was decoded; false, with an
// empty output, for an empty input or text that is not base64.
bool base64Decode(const std::string& input, std::string& output, bool noNewLine);

}  // namespace zyr
