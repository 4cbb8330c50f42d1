#include "device/framed/FramedConfigItems.h"

#include <algorithm>

#include "device/framed/NetProtocol.h"

bool FramedConfigItems::split(const std::string& bytes, std::vector<Item>& items) {
  items.clear();
  std::size_t at = 0;
  while (at < bytes.size()) {
    if (bytes.size() - at < kHeadSize) return false;
    const std::uint32_t length = wordAt(bytes, at + 4);
    if (length > bytes.size() - at - kHeadSize) return false;
    items.push_back({wordAt(bytes, at), bytes.substr(at + kHeadSize, length)});
    at += kHeadSize + length;
  }
  return true;
}

std::string FramedConfigItems::head(std::uint32_t id, std::uint32_t length) {
  std::string out(kHeadSize, '\0');
  netStore32(reinterpret_cast<std::uint8_t*>(out.data()), id);
  netStore32(reinterpret_cast<std::uint8_t*>(out.data()) + 4, length);
  return out;
}

std::uint32_t FramedConfigItems::wordAt(std::string_view bytes, std::size_t offset) {
  return netLoad32(reinterpret_cast<const std::uint8_t*>(bytes.data()) + offset);
}

FramedConfigItems::LimitCheck FramedConfigItems::checkLimits(const std::vector<Item>& written,
                                                             const std::vector<Item>& frameLimits,
                                                             const std::vector<Item>& bitLimits) {
  bool overLimit = false;
  for (const Item& item : written) {
    for (const auto* limits : {&frameLimits, &bitLimits}) {
      for (const Item& table : *limits) {
        for (std::size_t at = 0; at + kLimitEntrySize <= table.bytes.size(); at += kLimitEntrySize) {
          if (wordAt(table.bytes, at) != item.id) continue;
          if (item.bytes.size() != 4) return LimitCheck::kUnreadable;
          if (wordAt(item.bytes, 0) > wordAt(table.bytes, at + 4)) overLimit = true;
        }
      }
    }
  }
  return overLimit ? LimitCheck::kOverLimit : LimitCheck::kWithin;
}

bool FramedConfigItems::replaceAdminPassword(std::string& table, std::string_view password) {
  if (password.size() >= kUserField) return false;
  bool replaced = false;
  for (std::size_t at = 0; at + 2 * kUserField <= table.size(); at += 2 * kUserField) {
    // The name field is zero-padded; a full one has no zero of its own.
    const std::string_view field(table.data() + at, kUserField);
    if (field.substr(0, field.find('\0')) != "admin") continue;
    std::fill(table.begin() + static_cast<std::ptrdiff_t>(at + kUserField),
              table.begin() + static_cast<std::ptrdiff_t>(at + 2 * kUserField), '\0');
    std::copy(password.begin(), password.end(), table.begin() + static_cast<std::ptrdiff_t>(at + kUserField));
    replaced = true;
  }
  return replaced;
}
