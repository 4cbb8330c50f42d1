#pragma once

#include <concepts>
#include <cstddef>
#include <mutex>
#include <utility>
#include <vector>

#include "core/Lockable.h"

namespace zyr {

// A growable array shared between threads; the same rules as LockedList: every operation
// holds the (recursive) lock throughout, functor calls included, and a walk logs and drops an
// exception of one element and goes on with the next.
template <typename T>
class LockedVector : public Lockable {
 public:
  using value_type = T;

  explicit LockedVector(bool useLock = true) : Lockable(useLock) {}

  void pushBack(const T& value) {
    std::lock_guard guard(*this);
    items_.push_back(value);
  }
  void pushBack(T&& value) {
    std::lock_guard guard(*this);
    items_.push_back(std::move(value));
  }

  std::size_t size() const {
    std::lock_guard guard(*this);
    return items_.size();
  }
  bool empty() const {
    std::lock_guard guard(*this);
    return items_.empty();
  }
  void clear() {
    std::vector<T> dropped;
    {
      std::lock_guard guard(*this);
      dropped.swap(items_);
    }
  }

  // An exception during the search counts as "not found".
  bool contains(const T& value) const requires std::equality_comparable<T> {
    return contains([&value](const T& item) { return item == value; });
  }
  template <std::predicate<const T&> Predicate>
  bool contains(Predicate predicate) const {
    std::lock_guard guard(*this);
    try {
      for (const T& item : items_)
        if (predicate(item)) return true;
    } catch (const std::exception& error) {
      detail::logDroppedException("LockedVector::contains", &error);
    } catch (...) {
      detail::logDroppedException("LockedVector::contains", nullptr);
    }
    return false;
  }

  // A copy of the first element that satisfies the predicate, else the default.
  template <typename Predicate>
  T findIf(Predicate predicate, const T& defaultValue) const {
    std::lock_guard guard(*this);
    for (const T& item : items_) {
      bool match = false;
      detail::guardedStep("LockedVector::findIf", [&] { match = predicate(item); });
      if (match) return item;
    }
    return defaultValue;
  }

  // Calls the functor for each element in order; stops after the first call that returns
  // false. A call that throws counts as true. The functor may replace the element it is given.
  template <typename Functor>
  void forEachWhile(Functor functor) {
    std::lock_guard guard(*this);
    for (std::size_t i = 0; i < items_.size(); ++i) {
      bool goOn = true;
      detail::guardedStep("LockedVector::forEachWhile", [&] { goOn = functor(items_[i]); });
      if (!goOn) break;
    }
  }

  // The array itself, for a compound step (replace or erase an entry) that the operations
  // above do not cover. Only while holding the lock (std::lock_guard on the vector).
  std::vector<T>& container() { return items_; }
  const std::vector<T>& container() const { return items_; }

 private:
  std::vector<T> items_;
};

}  // namespace zyr
