#include "core/system/MacAddress.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <cstring>

#include "core/text/StringUtil.h"

namespace zyr {

namespace {

constexpr int kMacDigits = 12;

}  // namespace

bool isMacText(const char* text, char separator) {
  if (!text) return false;
  int digits = 0;
  int lastSeparator = -1;
  for (int i = 0; text[i]; ++i) {
    if (separator != '\0' && text[i] == separator) {
      const int expected = lastSeparator < 0 ? 2 : lastSeparator + 3;
      if (i != expected) return false;
      lastSeparator = i;
    } else if (hexDigitValue(text[i]) >= 0) {
      if (++digits > kMacDigits) return false;
    } else {
      return false;
    }
  }
  return digits == kMacDigits;
}

void macToString(std::span<const std::uint8_t, kMacSize> mac, std::string& out, char separator, bool lowerCase) {
  const char* digits = lowerCase ? "0123456789abcdef" : "0123456789ABCDEF";
  out.clear();
  for (std::size_t i = 0; i < kMacSize; ++i) {
    if (i > 0 && separator != '\0') out += separator;
    out += digits[mac[i] >> 4];
    out += digits[mac[i] & 0x0F];
  }
}

std::string macToString(std::span<const std::uint8_t, kMacSize> mac, char separator, bool lowerCase) {
  std::string out;
  macToString(mac, out, separator, lowerCase);
  return out;
}

std::uint8_t* macFromString(const char* text, std::span<std::uint8_t, kMacSize> out, char separator) {
  if (!text) return nullptr;
  std::uint8_t bytes[kMacSize];
  const char* p = text;
  for (std::size_t field = 0; field < kMacSize; ++field) {
    if (field > 0 && separator != '\0') {
      if (*p != separator) return nullptr;
      ++p;
    }
    int value = hexDigitValue(*p);
    if (value < 0) return nullptr;
    ++p;
    if (const int low = hexDigitValue(*p); low >= 0) {
      value = value * 16 + low;
      ++p;
    }
    bytes[field] = static_cast<std::uint8_t>(value);
  }
  std::memcpy(out.data(), bytes, kMacSize);
  return out.data();
}

bool normalizeMacText(std::string_view text, std::string& out) {
  char separator = '\0';
  if (text.size() == 17) {
    separator = text[2];
    if (separator != ':' && separator != '-') return false;
  } else if (text.size() != 12) {
    return false;
  }
  const std::size_t stride = separator ? 3 : 2;
  std::string result;
  result.reserve(17);
  for (std::size_t field = 0; field < kMacSize; ++field) {
    const std::size_t at = field * stride;
    if (field > 0 && separator && text[at - 1] != separator) return false;
    const int high = hexDigitValue(text[at]);
    const int low = hexDigitValue(text[at + 1]);
    if (high < 0 || low < 0) return false;
    if (field > 0) result += ':';
    result += "0123456789ABCDEF"[high];
    result += "0123456789ABCDEF"[low];
  }
  out = std::move(result);
  return true;
}

std::string macKey(std::string_view text) {
  const auto isSpace = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
  while (!text.empty() && isSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && isSpace(text.back())) text.remove_suffix(1);
  std::string key;
  if (normalizeMacText(text, key)) return key;
  return toUpperCopy(text);
}

std::uint64_t macToInt64(const std::uint8_t* mac) {
  if (!mac) return 0;
  std::uint64_t value = 0;
  for (std::size_t i = 0; i < kMacSize; ++i) value = (value << 8) | mac[i];
  return value;
}

std::uint8_t* macFromInt64(std::uint64_t value, std::span<std::uint8_t, kMacSize> out) {
  for (std::size_t i = kMacSize; i-- > 0;) {
    out[i] = static_cast<std::uint8_t>(value & 0xFF);
    value >>= 8;
  }
  return out.data();
}

void macStringFromInt64(std::uint64_t value, std::string& out, char separator, bool lowerCase) {
  std::uint8_t mac[kMacSize];
  macFromInt64(value, mac);
  macToString(mac, out, separator, lowerCase);
}

std::uint64_t macTextToInt64(const char* text, char separator) {
  std::uint8_t mac[kMacSize];
  return macFromString(text, mac, separator) ? macToInt64(mac) : 0;
}

std::string ipToString(std::uint32_t address, int family) {
  if (family != AF_INET) return {};
  in_addr in{};
  in.s_addr = address;
  char text[INET_ADDRSTRLEN] = {};
  return inet_ntop(AF_INET, &in, text, sizeof text) ? std::string(text) : std::string();
}

std::int64_t ipv4FromString(const char* text, int family) {
  if (!text || family != AF_INET) return -1;
  in_addr in{};
  if (inet_pton(AF_INET, text, &in) != 1) return -1;
  return static_cast<std::int64_t>(in.s_addr);
}

}  // namespace zyr
