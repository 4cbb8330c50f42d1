#pragma once

#include <cstddef>
#include <map>
#include <mutex>
#include <utility>

#include "core/sync/Lockable.h"

namespace zyr {

// An ordered map shared between threads; every operation holds the (recursive) lock
// throughout. Values are copied out (find) so that callers act on them without the lock.
template <typename Key, typename Value>
class LockedMap : public Lockable {
 public:
  using key_type = Key;
  using mapped_type = Value;

  explicit LockedMap(bool useLock = true) : Lockable(useLock) {}

  // An existing key keeps its old value.
  void insert(const Key& key, const Value& value) {
    std::lock_guard guard(*this);
    items_.try_emplace(key, value);
  }
  // The value is moved only when the key is new.
  void insert(const Key& key, Value&& value) {
    std::lock_guard guard(*this);
    items_.try_emplace(key, std::move(value));
  }

  // The number of entries removed (0 or 1).
  std::size_t erase(const Key& key) {
    std::map<Key, Value> dropped;
    std::lock_guard guard(*this);
    auto it = items_.find(key);
    if (it == items_.end()) return 0;
    // The value is destroyed after the lock is left.
    dropped.insert(items_.extract(it));
    return 1;
  }

  // Copies the value to out when the key exists; out is left as it was otherwise.
  bool find(const Key& key, Value& out) const {
    std::lock_guard guard(*this);
    auto it = items_.find(key);
    if (it == items_.end()) return false;
    out = it->second;
    return true;
  }

  std::size_t size() const {
    std::lock_guard guard(*this);
    return items_.size();
  }
  void clear() {
    std::map<Key, Value> dropped;
    {
      std::lock_guard guard(*this);
      dropped.swap(items_);
    }
  }

  // The map itself, for a compound step. Only while holding the lock.
  std::map<Key, Value>& container() { return items_; }
  const std::map<Key, Value>& container() const { return items_; }

 private:
  std::map<Key, Value> items_;
};

}  // namespace zyr
