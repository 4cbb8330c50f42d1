#pragma once

// MAC addresses in their three forms (6 bytes, text, 48-bit number) and IPv4 texts.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace zyr {

constexpr std::size_t kMacSize = 6;

// 12 hexadecimal digits, optionally with separators: the first at position 2, each further one
// three positions after the one before.
bool isMacText(const char* text, char separator);

// "%02X" (or "%02x") per byte, joined by separator unless it is 0.
void macToString(std::span<const std::uint8_t, kMacSize> mac, std::string& out, char separator, bool lowerCase);
std::string macToString(std::span<const std::uint8_t, kMacSize> mac, char separator, bool lowerCase);

// Six fields of one or two hexadecimal digits (either case) joined by separator (adjacent when it
// is 0); characters after the sixth field are ignored. out.data(), or null when six fields cannot
// be read (out is then untouched).
std::uint8_t* macFromString(const char* text, std::span<std::uint8_t, kMacSize> out, char separator);

// The one form a MAC text takes inside the program: "AA:BB:CC:DD:EE:FF". Accepts 12 hexadecimal
// digits in either case, with ':' or '-' between every pair (one kind throughout) or with no
// separator at all; false (out untouched) for anything else.
bool normalizeMacText(std::string_view text, std::string& out);

// The key of every lookup by MAC, in the window and in the device manager alike: white space
// around the text ignored, a MAC in normalizeMacText's form; any other text upper-cased (ASCII),
// so that it still has one key whatever its case.
std::string macKey(std::string_view text);

// The 6 bytes as a 48-bit number, first byte most significant; 0 for null.
std::uint64_t macToInt64(const std::uint8_t* mac);
// The low 48 bits, most significant byte first; out.data().
std::uint8_t* macFromInt64(std::uint64_t value, std::span<std::uint8_t, kMacSize> out);
void macStringFromInt64(std::uint64_t value, std::string& out, char separator, bool lowerCase);
// 0 when the text does not parse.
std::uint64_t macTextToInt64(const char* text, char separator);

// Dotted text of an IPv4 address in network byte order; empty unless family is AF_INET.
std::string ipToString(std::uint32_t address, int family);
// The address in network byte order, or -1 for null text, another family or a text that is not
// a dotted IPv4 address.
std::int64_t ipv4FromString(const char* text, int family);

}  // namespace zyr
