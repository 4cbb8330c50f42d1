// libFuzzer target: configuration items as a device sends them back over the framed protocol.
// The first two input bytes cut the rest into three replies: the items to write, the frame-rate
// limits and the bit-rate limits (the first reply also serves as the user table). Items split only
// when every length lies inside the reply, and then write back to the very bytes; the limit check
// says what the tables say; a new admin password lands in the admin entries' password fields only.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "device/framed/FramedConfigItems.h"

namespace {

using Item = FramedConfigItems::Item;
using LimitCheck = FramedConfigItems::LimitCheck;

void check(bool promise) {
  if (!promise) __builtin_trap();
}

bool splitAndRejoin(const std::string& bytes, std::vector<Item>& items) {
  if (!FramedConfigItems::split(bytes, items)) return false;
  std::string joined;
  for (const Item& item : items)
    joined += FramedConfigItems::head(item.id, static_cast<std::uint32_t>(item.bytes.size())) + item.bytes;
  check(joined == bytes);
  return true;
}

// What the tables say of the written items, worked out entry by entry.
void checkLimits(const std::vector<Item>& written, const std::vector<Item>& frame, const std::vector<Item>& bit) {
  bool unreadable = false, over = false;
  for (const Item& item : written)
    for (const std::vector<Item>* tables : {&frame, &bit})
      for (const Item& table : *tables)
        for (std::size_t at = 0; at + 8 <= table.bytes.size(); at += 8) {
          if (FramedConfigItems::wordAt(table.bytes, at) != item.id) continue;
          if (item.bytes.size() != 4)
            unreadable = true;
          else if (FramedConfigItems::wordAt(item.bytes, 0) > FramedConfigItems::wordAt(table.bytes, at + 4))
            over = true;
        }
  const LimitCheck result = FramedConfigItems::checkLimits(written, frame, bit);
  check(result == (unreadable ? LimitCheck::kUnreadable : over ? LimitCheck::kOverLimit : LimitCheck::kWithin));
}

void checkPasswordReplaced(const std::string& table, std::string_view password) {
  constexpr std::size_t kField = FramedConfigItems::kUserField;
  std::string edited = table;
  const bool replaced = FramedConfigItems::replaceAdminPassword(edited, password);
  check(edited.size() == table.size());
  bool admins = false;
  for (std::size_t at = 0; at < table.size(); at += 2 * kField) {
    const bool whole = at + 2 * kField <= table.size();
    const std::string_view name(table.data() + at, std::min(kField, table.size() - at));
    const bool admin = whole && name.substr(0, name.find('\0')) == "admin" && password.size() < kField;
    admins = admins || admin;
    const std::string_view before(table.data() + at, std::min(2 * kField, table.size() - at));
    const std::string_view after(edited.data() + at, before.size());
    if (!admin) {
      check(after == before);
      continue;
    }
    std::string field(password);
    field.resize(kField, '\0');
    check(after.substr(0, kField) == before.substr(0, kField) && after.substr(kField) == field);
  }
  check(replaced == admins);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const std::string_view rest(reinterpret_cast<const char*>(data + 2), size - 2);
  const std::size_t first = std::min<std::size_t>(data[0] * 4u, rest.size());
  const std::size_t second = std::min<std::size_t>(data[1] * 4u, rest.size() - first);
  const std::string writtenBytes(rest.substr(0, first));
  const std::string frameBytes(rest.substr(first, second));
  const std::string bitBytes(rest.substr(first + second));

  std::vector<Item> written, frame, bit;
  // Each reply is split whatever became of the others.
  const bool writtenSplit = splitAndRejoin(writtenBytes, written);
  const bool frameSplit = splitAndRejoin(frameBytes, frame);
  const bool bitSplit = splitAndRejoin(bitBytes, bit);
  if (writtenSplit && frameSplit && bitSplit) checkLimits(written, frame, bit);
  for (const Item& item : written) checkPasswordReplaced(item.bytes, bitBytes.substr(0, 40));
  checkPasswordReplaced(writtenBytes, "new-password");
  return 0;
}
