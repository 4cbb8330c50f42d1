#pragma once

#include <concepts>
#include <cstddef>
#include <mutex>
#include <utility>

#include "core/sync/Lockable.h"

namespace zyr {

// What a locked list and a locked vector share: a standard sequence under the container's own
// (recursive) lock. Every operation holds the lock for its whole duration, functor calls
// included, so a functor must not wait for another thread that needs this container; copy what
// you need out and act on it after the call. A functor may call other operations of the same
// container on its own thread. In a walk every element is handled under its own guard: an
// exception from a functor is logged and dropped, and the walk goes on with the next element.
template <typename T, typename Container>
class LockedSequence : public Lockable {
 public:
  using value_type = T;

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
  // The elements are destroyed after the lock is left.
  void clear() {
    Container dropped;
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
    bool found = false;
    detail::guardedStep(typeName_, "contains", [&] {
      for (const T& item : items_)
        if (predicate(item)) {
          found = true;
          return;
        }
    });
    return found;
  }

  // A copy of the first element that satisfies the predicate, else the default.
  template <typename Predicate>
  T findIf(Predicate predicate, const T& defaultValue) const {
    std::lock_guard guard(*this);
    for (const T& item : items_) {
      bool match = false;
      detail::guardedStep(typeName_, "findIf", [&] { match = predicate(item); });
      if (match) return item;
    }
    return defaultValue;
  }

  // Calls the functor for each element in order; stops after the first call that returns
  // false. A call that throws counts as true. The functor may replace the element it is given.
  template <typename Functor>
  void forEachWhile(Functor functor) {
    std::lock_guard guard(*this);
    for (T& item : items_) {
      bool goOn = true;
      detail::guardedStep(typeName_, "forEachWhile", [&] { goOn = functor(item); });
      if (!goOn) break;
    }
  }

  // The sequence itself, for a compound step that the operations do not cover. Only while
  // holding the lock (std::lock_guard on the container).
  Container& container() { return items_; }
  const Container& container() const { return items_; }

 protected:
  LockedSequence(bool useLock, const char* typeName) : Lockable(useLock), typeName_(typeName) {}

  Container items_;
  const char* typeName_;
};

}  // namespace zyr
