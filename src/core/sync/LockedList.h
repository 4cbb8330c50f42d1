#pragma once

#include <concepts>
#include <cstddef>
#include <list>
#include <mutex>
#include <utility>

#include "core/sync/LockedSequence.h"

namespace zyr {

// A doubly linked list shared between threads, with the rules of LockedSequence and the
// walks that close or remove what they visit.
template <typename T>
class LockedList : public LockedSequence<T, std::list<T>> {
  using Base = LockedSequence<T, std::list<T>>;
  using Base::items_;
  using Base::markRemoved;
  using Base::typeName_;
  using Base::walk;
  using typename Base::Mark;

 public:
  static constexpr unsigned kNoLimit = static_cast<unsigned>(-1);

  explicit LockedList(bool useLock = true) : Base(useLock, "LockedList") {}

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
    std::list<T> dropped;
    std::lock_guard guard(*this);
    bool popped = false;
    walk(
        [&](T& item, Mark mark) {
          out = std::move(item);
          popped = true;
          return !markRemoved(mark);
        },
        dropped);
    return popped;
  }

  // Calls the functor for each element (to close a handle or free a buffer) and removes it;
  // an element added meanwhile stays. The elements are destroyed after the lock is left.
  template <typename Functor>
  void forEachThenClear(Functor functor) {
    std::list<T> dropped;
    std::lock_guard guard(*this);
    walk(
        [&](T& item, Mark mark) {
          detail::guardedStep(typeName_, "forEachThenClear", [&] { functor(item); });
          return markRemoved(mark);
        },
        dropped);
  }

  // Calls the action for each element that satisfies the predicate; stops after the first
  // action that returns false. Returns the number of actions called (one that threw included).
  template <typename Predicate, typename Action>
  std::size_t forEachIf(Predicate predicate, Action action) {
    std::list<T> dropped;
    std::lock_guard guard(*this);
    std::size_t called = 0;
    walk(
        [&](T& item, Mark) {
          bool goOn = true;
          detail::guardedStep(typeName_, "forEachIf", [&] {
            if (!predicate(std::as_const(item))) return;
            ++called;
            goOn = action(item);
          });
          return goOn;
        },
        dropped);
    return called;
  }

  // From the front: for each element that satisfies the predicate, calls the action with a
  // copy of it, then erases it; stops after maxCount removals. An element whose predicate or
  // action throws stays in the list. Returns the number removed.
  template <typename Predicate, std::invocable<T&> Action>
  std::size_t removeIf(Predicate predicate, Action action, unsigned maxCount = kNoLimit) {
    std::list<T> dropped;
    std::lock_guard guard(*this);
    std::size_t removed = 0;
    if (maxCount == 0) return 0;
    walk(
        [&](T& item, Mark mark) {
          bool erase = false;
          detail::guardedStep(typeName_, "removeIf", [&] {
            if (!predicate(std::as_const(item))) return;
            T copy = item;
            action(copy);
            erase = true;
          });
          if (erase) {
            markRemoved(mark);
            ++removed;
          }
          return removed < maxCount;
        },
        dropped);
    return removed;
  }
  template <typename Predicate>
  std::size_t removeIf(Predicate predicate, unsigned maxCount = kNoLimit) {
    return removeIf(
        predicate, [](const T&) {}, maxCount);
  }
};

}  // namespace zyr
