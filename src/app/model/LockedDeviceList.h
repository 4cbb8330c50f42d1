#pragma once

#include <QString>
#include <cstddef>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "core/sync/LockedList.h"
#include "core/sync/LockedVector.h"
#include "core/text/StringUtil.h"
#include "device/search/DeviceInfo.h"

namespace devicemac {

// The MAC field of a record as a comparable text: a QString as it is, an 8-bit text (std::string
// or a fixed char array, read up to its first zero and never past its end) as a byte view.
inline const QString& macText(const QString& mac) { return mac; }
inline std::string_view macText(const std::string& mac) { return mac; }
template <std::size_t N>
std::string_view macText(const char (&mac)[N]) {
  return std::string_view(mac, strnlen(mac, N));
}

// MACs compare ignoring case: Qt's case folding for Qt texts, ASCII byte by byte for 8-bit texts
// (as _stricmp does).
inline bool sameMac(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }
inline bool sameMac(std::string_view a, std::string_view b) {
  return a.size() == b.size() && zyr::startsWith(a, b, true);
}

}  // namespace devicemac

// The main window's lists of shared device records (the found devices; the pending network
// changes), each with its own lock. Every operation holds the lock for its whole run, calls to the
// caller's functions included: such a function must not wait for another thread that uses this
// list, and callers that need several operations to agree take a copy (forEach) instead of
// holding anything across them. Safe to call from any thread when made with the lock (both of the
// main window's lists are); without it the owner must stay on one thread.
//
// Record is keyed by its MAC, the member MacField: a QString (looked up by a QString) or an 8-bit
// text, std::string or char array (looked up by 8-bit text). Empty entries carry no device: the
// walks skip them and removeByMac drops them.
//
// An exception thrown by a predicate, sink or function is logged and dropped; that entry counts as
// not accepted and the walk goes on.
template <typename Record, auto MacField = &Record::mac>
class LockedDeviceList {
  using MacMember = std::remove_cvref_t<decltype(std::declval<const Record&>().*MacField)>;

 public:
  using RecordPtr = std::shared_ptr<Record>;
  // What a MAC is looked up by.
  using MacKey = std::conditional_t<std::is_same_v<MacMember, QString>, QString, std::string_view>;

  explicit LockedDeviceList(bool useLock = true) : items_(useLock) {}

  void push(RecordPtr record) { items_.pushBack(std::move(record)); }
  // The records are released after the lock is left.
  void clear() { items_.clear(); }
  std::size_t size() const { return items_.size(); }
  bool empty() const { return items_.empty(); }

  // Erases every entry whose MAC equals mac ignoring case, and every empty entry. Returns the
  // number erased.
  std::size_t removeByMac(const MacKey& mac) {
    return items_.removeIf([&mac](const RecordPtr& record) { return !record || matches(*record, mac); });
  }

  // Erases every entry the predicate (const RecordPtr&) accepts, handing it to the sink
  // (RecordPtr&) first; an entry whose sink throws stays. Returns the number erased.
  template <typename Predicate, typename Sink>
  std::size_t removeIf(Predicate predicate, Sink sink) {
    return items_.removeIf([&predicate](const RecordPtr& record) { return record && predicate(record); }, sink);
  }
  template <typename Predicate>
  std::size_t removeIf(Predicate predicate) {
    return removeIf(predicate, [](RecordPtr&) {});
  }

  // True when the predicate (const RecordPtr&) accepts some entry.
  template <typename Predicate>
  bool any(Predicate predicate) const {
    return findIf(predicate) != nullptr;
  }

  // Calls the function with a copy of each entry's pointer, in list order, until it returns false
  // (a function returning nothing sees every entry).
  template <typename Function>
  void forEach(Function function) {
    items_.forEachWhile([&function](const RecordPtr& record) {
      if (!record) return true;
      RecordPtr copy = record;
      if constexpr (std::is_void_v<std::invoke_result_t<Function&, RecordPtr>>) {
        function(std::move(copy));
        return true;
      } else {
        return static_cast<bool>(function(std::move(copy)));
      }
    });
  }

  // The first entry whose MAC equals mac ignoring case; empty when none.
  RecordPtr findByMac(const MacKey& mac) const {
    return findIf([&mac](const RecordPtr& record) { return matches(*record, mac); });
  }

 private:
  static bool matches(const Record& record, const MacKey& mac) {
    return devicemac::sameMac(devicemac::macText(record.*MacField), mac);
  }

  template <typename Predicate>
  RecordPtr findIf(Predicate&& predicate) const {
    return items_.findIf([&predicate](const RecordPtr& record) { return record && predicate(record); }, nullptr);
  }

  zyr::LockedList<RecordPtr> items_;
};

// The record in a locked vector of device records whose MAC equals mac ignoring case, ASCII byte
// by byte; empty when none (empty entries never match). Safe from any thread.
inline zyr::DeviceInfoPtr findDeviceInfoByMac(const zyr::LockedVector<zyr::DeviceInfoPtr>& devices,
                                              std::string_view mac) {
  return devices.findIf(
      [mac](const zyr::DeviceInfoPtr& device) { return device && devicemac::sameMac(device->mac, mac); }, nullptr);
}
