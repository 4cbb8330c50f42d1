#pragma once

// The AES form in which the integrated (ONVIF) user's password travels: AES-128 in ECB mode,
// keyed by the user name. Any thread.

#include <cstddef>
#include <string>

// Bytes of the key text the cipher uses; shorter texts are filled with "0" characters.
constexpr std::size_t kPasswordKeyLength = 16;

// hex: the cipher bytes of plain (zero-filled to whole 16-byte blocks; empty stays empty) as
// lower-case hexadecimal digits. False, with hex empty, when the cipher could not run.
bool encryptPassword(const std::string& keyText, const std::string& plain, std::string& hex);
