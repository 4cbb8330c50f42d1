#pragma once

#include <concepts>
#include <cstddef>
#include <list>
#include <mutex>
#include <utility>

#include "core/Lockable.h"

namespace zyr {

// A doubly linked list shared between threads. Every operation holds the list's lock for its
// whole duration, functor calls included, so a functor must not wait for another thread that
// needs this list; copy what you need out and act on it after the call. The lock is
// recursive: a functor may call other operations of the same list on its own thread.
//
// In the walks (forEachWhile, forEachThenClear, forEachIf, removeIf) every element is handled
// under its own guard: an exception from a functor is logged and dropped, and the walk goes
// on with the next element.
template <typename T>
class LockedList : public Lockable {
 public:
  using value_type = T;
  static constexpr unsigned kNoLimit = static_cast<unsigned>(-1);

  explicit LockedList(bool useLock = true) : Lockable(useLock) {}

  void pushBack(const T& value) {
    std::lock_guard guard(*this);
    items_.push_back(value);
  }
  void pushBack(T&& value) {
    std::lock_guard guard(*this);
    items_.push_back(std::move(value));
  }
  void pushFront(const T& value) {
    std::lock_guard guard(*this);
    items_.push_front(value);
  }
  void pushFront(T&& value) {
    std::lock_guard guard(*this);
    items_.push_front(std::move(value));
  }

  // False when the list is empty (out is left as it was).
  bool popFront(T& out) {
    std::lock_guard guard(*this);
    if (items_.empty()) return false;
    out = std::move(items_.front());
    items_.pop_front();
    return true;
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
    std::list<T> dropped;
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
      detail::logDroppedException("LockedList::contains", &error);
    } catch (...) {
      detail::logDroppedException("LockedList::contains", nullptr);
    }
    return false;
  }

  // A copy of the first element that satisfies the predicate, else the default.
  template <typename Predicate>
  T findIf(Predicate predicate, const T& defaultValue) const {
    std::lock_guard guard(*this);
    for (const T& item : items_) {
      bool match = false;
      detail::guardedStep("LockedList::findIf", [&] { match = predicate(item); });
      if (match) return item;
    }
    return defaultValue;
  }

  // Calls the functor for each element in order; stops after the first call that returns
  // false. A call that throws counts as true.
  template <typename Functor>
  void forEachWhile(Functor functor) {
    std::lock_guard guard(*this);
    for (T& item : items_) {
      bool goOn = true;
      detail::guardedStep("LockedList::forEachWhile", [&] { goOn = functor(item); });
      if (!goOn) break;
    }
  }

  // Calls the functor for each element (to close a handle or free a buffer), then empties the
  // list.
  template <typename Functor>
  void forEachThenClear(Functor functor) {
    std::lock_guard guard(*this);
    for (T& item : items_) detail::guardedStep("LockedList::forEachThenClear", [&] { functor(item); });
    items_.clear();
  }

  // Calls the action for each element that satisfies the predicate; stops after the first
  // action that returns false. Returns the number of actions called (one that threw included).
  template <typename Predicate, typename Action>
  std::size_t forEachIf(Predicate predicate, Action action) {
    std::lock_guard guard(*this);
    std::size_t called = 0;
    for (T& item : items_) {
      bool goOn = true;
      detail::guardedStep("LockedList::forEachIf", [&] {
        if (!predicate(std::as_const(item))) return;
        ++called;
        goOn = action(item);
      });
      if (!goOn) break;
    }
    return called;
  }

  // From the front: for each element that satisfies the predicate, calls the action with a
  // copy of it, then erases it; stops after maxCount removals. An element whose predicate or
  // action throws stays in the list. Returns the number removed.
  template <typename Predicate, std::invocable<T&> Action>
  std::size_t removeIf(Predicate predicate, Action action, unsigned maxCount = kNoLimit) {
    std::lock_guard guard(*this);
    std::size_t removed = 0;
    for (auto it = items_.begin(); it != items_.end() && removed < maxCount;) {
      bool erase = false;
      detail::guardedStep("LockedList::removeIf", [&] {
        if (!predicate(std::as_const(*it))) return;
        T copy = *it;
        action(copy);
        erase = true;
      });
      if (erase) {
        it = items_.erase(it);
        ++removed;
      } else {
        ++it;
      }
    }
    return removed;
  }
  template <typename Predicate>
  std::size_t removeIf(Predicate predicate, unsigned maxCount = kNoLimit) {
    return removeIf(
        predicate, [](const T&) {}, maxCount);
  }

  // The list itself, for a compound step that the operations above do not cover. Only while
  // holding the lock (std::lock_guard on the list).
  std::list<T>& container() { return items_; }
  const std::list<T>& container() const { return items_; }

 private:
  std::list<T> items_;
};

}  // namespace zyr
