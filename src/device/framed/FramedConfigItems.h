#pragma once

// Configuration items of the framed protocol, as the device reads and writes them: a run of
// {id, length, bytes}, both words lowest byte first. The limit tables (frame and bit rate) hold
// {id, highest value} pairs of words; the user table holds fixed fields of name and password.
// Only reads and writes the bytes it is given; any thread.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class FramedConfigItems {
 public:
  struct Item {
    std::uint32_t id = 0;
    std::string bytes;
  };

  enum class LimitCheck { kWithin, kOverLimit, kUnreadable };

  static constexpr std::size_t kHeadSize = 8;
  static constexpr std::size_t kLimitEntrySize = 8;
  // A user's name and password fields, zero-padded.
  static constexpr std::size_t kUserField = 36;

  // The items in order; false (items then undefined) when an item's length runs past the end: a
  // device's bytes are never trusted further.
  static bool split(const std::string& bytes, std::vector<Item>& items);
  // The head of one item, for writing it.
  static std::string head(std::uint32_t id, std::uint32_t length);
  // The word at offset, which must leave four bytes.
  static std::uint32_t wordAt(std::string_view bytes, std::size_t offset);
  // Whether every written item that a table limits stays within it. A limited item is one word;
  // an item of another length cannot be checked (kUnreadable) and must not be sent.
  static LimitCheck checkLimits(const std::vector<Item>& written, const std::vector<Item>& frameLimits,
                                const std::vector<Item>& bitLimits);
  // Puts password into the password field of every "admin" entry of the user table; false when
  // there is none. The password must be shorter than kUserField, so that it stays terminated.
  static bool replaceAdminPassword(std::string& table, std::string_view password);
};
