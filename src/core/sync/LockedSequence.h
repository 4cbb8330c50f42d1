#pragma once

#include <concepts>
#include <cstddef>
#include <iterator>
#include <list>
#include <mutex>
#include <set>
#include <type_traits>
#include <utility>

#include "core/sync/Lockable.h"

namespace zyr {

// What a locked list and a locked vector share: a standard sequence under the container's own
// (recursive) lock. Every operation holds the lock for its whole duration, functor calls
// included, so a functor must not wait for another thread that needs this container; copy what
// you need out and act on it after the call. A functor may call other operations of the same
// container on its own thread, also ones that add or remove elements: a walk visits the
// elements that were there when it began and are still there when it reaches them; what is
// removed during a walk leaves the container (and is destroyed) when the outermost walk ends.
// In a vector an element reference handed to a functor stays good only until the functor adds
// to the container. In a walk every element is handled under its own guard: an exception from
// a functor is logged and dropped, and the walk goes on with the next element.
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
    return items_.size() - removed_.size();
  }
  bool empty() const { return size() == 0; }
  // The elements are destroyed after the lock is left.
  void clear() {
    Container dropped;
    std::lock_guard guard(*this);
    if (walkDepth_ == 0) {
      dropped.swap(items_);
      return;
    }
    walk([this](T&, Mark mark) { return markRemoved(mark); }, dropped);
  }

  // An exception during the search counts as "not found".
  bool contains(const T& value) const requires std::equality_comparable<T> {
    return contains([&value](const T& item) { return item == value; });
  }
  template <std::predicate<const T&> Predicate>
  bool contains(Predicate predicate) const {
    Container dropped;
    std::lock_guard guard(*this);
    bool found = false;
    bool failed = false;
    mutableSelf().walk(
        [&](T& item, Mark) {
          failed = !detail::guardedStep(typeName_, "contains", [&] { found = predicate(std::as_const(item)); });
          return !found && !failed;
        },
        dropped);
    return found && !failed;
  }

  // A copy of the first element that satisfies the predicate, else the default.
  template <typename Predicate>
  T findIf(Predicate predicate, const T& defaultValue) const {
    Container dropped;
    std::lock_guard guard(*this);
    T found = defaultValue;
    mutableSelf().walk(
        [&](T& item, Mark) {
          bool matches = false;
          detail::guardedStep(typeName_, "findIf", [&] { matches = predicate(std::as_const(item)); });
          if (matches) found = item;
          return !matches;
        },
        dropped);
    return found;
  }

  // Calls the functor for each element in order; stops after the first call that returns
  // false. A call that throws counts as true. The functor may replace the element it is given.
  template <typename Functor>
  void forEachWhile(Functor functor) {
    Container dropped;
    std::lock_guard guard(*this);
    walk(
        [&](T& item, Mark) {
          bool goOn = true;
          detail::guardedStep(typeName_, "forEachWhile", [&] { goOn = functor(item); });
          return goOn;
        },
        dropped);
  }

  // The sequence itself, for a compound step that the operations do not cover. Only while
  // holding the lock (std::lock_guard on the container), and not from inside a walk.
  Container& container() { return items_; }
  const Container& container() const { return items_; }

 protected:
  // How a walk tells the elements it has removed: a list's nodes stay where they are, and a
  // vector's elements keep their index while nothing is erased.
  static constexpr bool kNodeBased = std::is_same_v<Container, std::list<T>>;
  using Mark = std::conditional_t<kNodeBased, const T*, std::size_t>;

  LockedSequence(bool useLock, const char* typeName) : Lockable(useLock), typeName_(typeName) {}

  // Under the lock: calls step(element, mark) for each element present now and not removed
  // meanwhile, until a step returns false. The outermost walk then moves the elements removed
  // during it into `dropped`, for the caller to destroy after leaving the lock.
  template <typename Step>
  void walk(Step step, Container& dropped) {
    struct Depth {
      LockedSequence& self;
      Container& dropped;
      explicit Depth(LockedSequence& s, Container& d) : self(s), dropped(d) { ++self.walkDepth_; }
      ~Depth() {
        if (--self.walkDepth_ == 0) self.purgeRemoved(dropped);
      }
    } depth(*this, dropped);
    if constexpr (kNodeBased) {
      if (items_.empty()) return;
      const auto last = std::prev(items_.end());
      for (auto it = items_.begin();; ++it) {
        if (!isRemoved(&*it) && !step(*it, static_cast<Mark>(&*it))) return;
        if (it == last) return;
      }
    } else {
      const std::size_t count = items_.size();
      for (std::size_t i = 0; i < count; ++i)
        if (!isRemoved(i) && !step(items_[i], i)) return;
    }
  }
  // Under the lock, from a walk. Always true, so that a step can end with it.
  bool markRemoved(Mark mark) {
    removed_.insert(mark);
    return true;
  }

  Container items_;
  const char* typeName_;

 private:
  bool isRemoved(Mark mark) const { return !removed_.empty() && removed_.count(mark) != 0; }
  void purgeRemoved(Container& dropped) {
    if (removed_.empty()) return;
    if constexpr (kNodeBased) {
      // The search ends with the last removed element: a pop from the front stays O(1).
      std::size_t left = removed_.size();
      for (auto it = items_.begin(); it != items_.end() && left > 0;) {
        const auto next = std::next(it);
        if (isRemoved(&*it)) {
          dropped.splice(dropped.end(), items_, it);
          --left;
        }
        it = next;
      }
    } else {
      Container kept;
      kept.reserve(items_.size() - removed_.size());
      for (std::size_t i = 0; i < items_.size(); ++i) (isRemoved(i) ? dropped : kept).push_back(std::move(items_[i]));
      items_.swap(kept);
    }
    removed_.clear();
  }
  // The searches are walks too (their predicates may change the container); they change
  // nothing themselves, and the removals they may finish come from a call that had the
  // container as non-const.
  LockedSequence& mutableSelf() const { return const_cast<LockedSequence&>(*this); }

  int walkDepth_ = 0;       // guarded by the lock: walks running on the holder's thread
  std::set<Mark> removed_;  // guarded by the lock: removed during the running walk
};

}  // namespace zyr
