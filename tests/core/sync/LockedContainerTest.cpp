/*
 * Tests the recursive lock, its scoped holder, and the list, map and vector with their optional
 * lock. Many checks run the containers' walks with functors that throw, stop early or change the
 * same container while it is being walked, and compare what was visited with what is left.
 * LogCapture collects the errors logged along the way, and heldElsewhere probes a lock from a
 * second thread. The re-entrant tests are driven by tables: a row names a walk and a change,
 * walkWith starts the walk, and checkChangeFromInsideTheWalk makes the change at element 2.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

#include "HangGuard.h"
#include "TestSupport.h"
#include "core/sync/Lock.h"
#include "core/sync/LockedList.h"
#include "core/sync/LockedMap.h"
#include "core/sync/LockedVector.h"
#include "core/sync/ScopedLock.h"
#include "log/LogObject.h"

namespace {

using zyr::LockedList;
using zyr::LockedMap;
using zyr::LockedVector;

// Collects what the log receives at level 3 while it lives.
class LogCapture {
 public:
  // The listener holds this and may run on whichever thread logs, so lines_ is touched only under
  // mutex_.
  LogCapture() {
    GetLogInstance()->setListener([this](int level, const std::string& line) {
      std::lock_guard lock(mutex_);
      if (level == 3) lines_.push_back(line);
    });
  }
  // Runs before the members are destroyed, so the log lets go of the lambda while mutex_ and
  // lines_ still exist.
  ~LogCapture() { GetLogInstance()->setListener(nullptr); }
  std::vector<std::string> lines() {
    std::lock_guard lock(mutex_);
    return lines_;
  }

 private:
  std::mutex mutex_;
  std::vector<std::string> lines_;
};

// True when another thread cannot enter the lock now.
template <typename Lockable>
bool heldElsewhere(Lockable& lock) {
  // The probe needs a thread of its own: the lock is recursive, so tryLock on the holder's thread
  // would succeed. The probe also gives back there what it took, and join makes entered readable
  // without a race.
  bool entered = false;
  std::thread probe([&] {
    entered = lock.tryLock() != 0;
    if (entered) lock.unlock();
  });
  probe.join();
  return !entered;
}

TEST(LockTest, IsRecursiveAndExcludesOtherThreads) {
  zyr::Lock lock;
  lock.lock();
  ASSERT_NE(lock.tryLock(), 0);  // the holder enters again
  EXPECT_EQ(lock.unlock(), 0);
  // Entered twice and left once, the lock is still held; it takes one unlock for each entry to
  // free it.
  EXPECT_TRUE(heldElsewhere(lock));
  EXPECT_EQ(lock.unlock(), 0);
  EXPECT_FALSE(heldElsewhere(lock));
}

TEST(LockTest, ScopedLockHoldsForItsScopeAndToleratesNoLock) {
  auto owned = std::make_unique<zyr::Lock>();
  {
    zyr::ScopedLock guard(owned);
    EXPECT_TRUE(heldElsewhere(*owned));
  }
  EXPECT_FALSE(heldElsewhere(*owned));

  std::unique_ptr<zyr::Lock> none;
  { zyr::ScopedLock guard(none); }
  { zyr::ScopedLock guard(static_cast<zyr::Lock*>(nullptr)); }
}

TEST(LockableTest, WithoutLockEveryOperationStillWorks) {
  LockedList<int> list(false);
  EXPECT_FALSE(list.hasLock());
  list.lock();  // does nothing, so no unlock is needed for correctness
  list.unlock();
  list.pushBack(2);
  list.pushFront(1);
  list.pushBack(3);
  EXPECT_EQ(list.size(), 3u);
  EXPECT_EQ(list.removeIf([](int v) { return v == 2; }, [](int) {}), 1u);
  int first = 0;
  EXPECT_TRUE(list.popFront(first));
  EXPECT_EQ(first, 1);

  LockedMap<int, std::string> map(false);
  map.insert(1, "a");
  std::string value;
  EXPECT_TRUE(map.find(1, value));
  EXPECT_EQ(value, "a");

  LockedVector<int> vector(false);
  vector.pushBack(5);
  EXPECT_TRUE(vector.contains(5));
}

TEST(LockedListTest, PushPopAndSizeKeepOrder) {
  LockedList<std::string> list;
  EXPECT_TRUE(list.hasLock());
  std::string out = "untouched";
  // A failed pop returns false and must leave out as it was; the loop below relies on that false
  // to end.
  EXPECT_FALSE(list.popFront(out));
  EXPECT_EQ(out, "untouched");

  list.pushBack("b");
  list.pushBack("c");
  list.pushFront("a");
  EXPECT_EQ(list.size(), 3u);
  std::vector<std::string> popped;
  while (list.popFront(out)) popped.push_back(out);
  EXPECT_EQ(popped, (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_TRUE(list.empty());
}

TEST(LockedListTest, ContainsAndFindIf) {
  LockedList<int> list;
  for (int v : {4, 7, 9, 12}) list.pushBack(v);
  EXPECT_TRUE(list.contains(9));
  EXPECT_FALSE(list.contains(5));
  EXPECT_TRUE(list.contains([](int v) { return v > 10; }));
  // The first match wins: 7 comes before 9. The last argument is the value returned when nothing
  // matches.
  EXPECT_EQ(list.findIf([](int v) { return v % 2 == 1; }, -1), 7);
  EXPECT_EQ(list.findIf([](int v) { return v > 100; }, -1), -1);

  LogCapture log;
  // An exception during the search counts as "not found", even when a later element matches.
  EXPECT_FALSE(list.contains([](int v) -> bool {
    if (v == 7) throw std::runtime_error("bad element");
    return v == 12;
  }));
  // findIf steps over an element whose predicate throws.
  EXPECT_EQ(list.findIf(
                [](int v) -> bool {
                  if (v == 7) throw std::runtime_error("bad element");
                  return v % 2 == 1;
                },
                -1),
            9);
  // One line from each call: contains gives up at 7 and never reaches 12, while findIf logs 7 and
  // goes on to 9.
  EXPECT_EQ(log.lines().size(), 2u);
}

TEST(LockedListTest, ForEachWhileStopsAtFirstFalseAndSurvivesThrows) {
  LockedList<int> list;
  for (int v = 1; v <= 6; ++v) list.pushBack(v);
  std::vector<int> visited;
  // The element that returns false has been visited too: 3 < 3 is false, so 3 is in the result and
  // 4 is not.
  list.forEachWhile([&](int v) {
    visited.push_back(v);
    return v < 3;
  });
  EXPECT_EQ(visited, (std::vector<int>{1, 2, 3}));

  LogCapture log;
  visited.clear();
  list.forEachWhile([&](int v) -> bool {
    if (v == 2) throw std::runtime_error("element two");
    if (v == 4) throw 42;  // not a std::exception
    visited.push_back(v);
    return true;
  });
  // A throw counts as "go on": 2 and 4 are missing because they threw before push_back, yet 5 and
  // 6 are reached.
  EXPECT_EQ(visited, (std::vector<int>{1, 3, 5, 6}));
  const auto lines = log.lines();
  // Both throws are logged, even the int that is no std::exception. Only the first line's text is
  // checked, as it must carry the what() message.
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_NE(lines[0].find("element two"), std::string::npos) << lines[0];
}

TEST(LockedListTest, ForEachWhileMayChangeElementsInPlace) {
  LockedList<int> list;
  for (int v = 1; v <= 3; ++v) list.pushBack(v);
  // The functor gets a reference to the stored element, so 3 becomes 30 in the list itself.
  list.forEachWhile([](int& v) {
    v *= 10;
    return true;
  });
  EXPECT_EQ(list.findIf([](int v) { return v == 30; }, 0), 30);
}

TEST(LockedListTest, ForEachThenClearVisitsAllThenEmpties) {
  LockedList<std::shared_ptr<int>> list;
  std::weak_ptr<int> watched;
  // item ends with each round, so the list holds the last strong reference and watched can tell
  // whether the element was destroyed.
  for (int v = 0; v < 4; ++v) {
    auto item = std::make_shared<int>(v);
    if (v == 0) watched = item;
    list.pushBack(item);
  }
  int sum = 0;
  list.forEachThenClear([&](const std::shared_ptr<int>& item) {
    if (*item == 1) throw std::runtime_error("cannot close");
    sum += *item;
  });
  // Element 1 throws before it is added to the sum, but the walk goes on and the list is emptied
  // all the same.
  EXPECT_EQ(sum, 0 + 2 + 3);
  EXPECT_EQ(list.size(), 0u);
  EXPECT_TRUE(watched.expired());
}

TEST(LockedListTest, ForEachIfCountsActionsAndStopsOnFalse) {
  LockedList<int> list;
  for (int v = 1; v <= 10; ++v) list.pushBack(v);
  std::vector<int> acted;
  const auto count = list.forEachIf([](int v) { return v % 2 == 0; },
                                    [&](int v) {
                                      acted.push_back(v);
                                      return v < 6;
                                    });
  // The element whose action returns false is counted: 2, 4 and 6 make 3, then the walk stops
  // before 8.
  EXPECT_EQ(count, 3u);
  EXPECT_EQ(acted, (std::vector<int>{2, 4, 6}));

  // A predicate that throws skips its element; the walk goes on.
  const auto all = list.forEachIf(
      [](int v) -> bool {
        if (v == 3) throw std::runtime_error("predicate");
        return v <= 4;
      },
      [](int) { return true; });
  EXPECT_EQ(all, 3u);  // 1, 2, 4
}

// A limit for removeIf, with what it should remove and leave of 1..6 when the even numbers match.
struct RemoveRow {
  unsigned maxCount;
  std::size_t removed;
  std::vector<int> left;
};

class LockedListRemoveIfTest : public ::testing::TestWithParam<RemoveRow> {};

TEST_P(LockedListRemoveIfTest, RemovesMatchesFromTheFrontUpToTheLimit) {
  LockedList<int> list;
  for (int v : {1, 2, 3, 4, 5, 6}) list.pushBack(v);
  std::vector<int> handed;
  const auto removed =
      list.removeIf([](int v) { return v % 2 == 0; }, [&](int v) { handed.push_back(v); }, GetParam().maxCount);
  EXPECT_EQ(removed, GetParam().removed);
  EXPECT_EQ(handed.size(), removed);
  std::vector<int> left;
  list.forEachWhile([&](int v) {
    left.push_back(v);
    return true;
  });
  EXPECT_EQ(left, GetParam().left);
}

// With a limit of 1 only 2 goes; with 2, also 4. A limit of 0 removes nothing and does not mean
// unlimited, while the largest unsigned value, made from -1, removes all three.
INSTANTIATE_TEST_SUITE_P(Rows, LockedListRemoveIfTest,
                         ::testing::Values(RemoveRow{1, 1, {1, 3, 4, 5, 6}}, RemoveRow{2, 2, {1, 3, 5, 6}},
                                           RemoveRow{LockedList<int>::kNoLimit, 3, {1, 3, 5}},
                                           RemoveRow{static_cast<unsigned>(-1), 3, {1, 3, 5}},
                                           RemoveRow{0, 0, {1, 2, 3, 4, 5, 6}}));

TEST(LockedListTest, RemoveIfKeepsAnElementWhoseActionThrows) {
  LockedList<int> list;
  for (int v : {1, 2, 3}) list.pushBack(v);
  // An element goes only if its action returns normally, so a throw keeps it in the list and out
  // of the count: 1 and 3 go, 2 stays.
  const auto removed = list.removeIf([](int) { return true; },
                                     [](int v) {
                                       if (v == 2) throw std::runtime_error("close failed");
                                     });
  EXPECT_EQ(removed, 2u);
  EXPECT_EQ(list.size(), 1u);
  EXPECT_TRUE(list.contains(2));
}

TEST(LockedListTest, FunctorMayCallBackIntoTheSameListOnItsThread) {
  testsupport::HangGuard guard("re-entrant walk");
  LockedList<int> list;
  for (int v = 0; v < 3; ++v) list.pushBack(v);
  std::size_t seenSize = 0;
  // The walk must not hold a lock that its own thread cannot enter again, or size() would never
  // return.
  list.forEachWhile([&](int) {
    seenSize = list.size();
    return true;
  });
  EXPECT_EQ(seenSize, 3u);
  // An element is still in the list while its functor runs and leaves only afterwards.
  list.forEachThenClear([&](int v) { EXPECT_TRUE(list.contains(v)); });
  EXPECT_TRUE(list.empty());
}

// Changes made to a container from inside its own walks: each walk visits 1..5 and, at 2,
// adds 99, erases 2 (the element being visited) and 4 (one still ahead), or clears.
enum class Walk { kForEachWhile, kForEachIf, kRemoveIf, kForEachThenClear, kContains, kFindIf };
enum class Change { kPushBack, kErase, kClear };

struct ReentrantRow {
  Walk walk;
  Change change;
};

std::string rowName(const ::testing::TestParamInfo<ReentrantRow>& info) {
  // Indexed by the enum values, so both arrays must keep the order of Walk and Change; {kRemoveIf,
  // kClear} gives "RemoveIfClear".
  static const char* const walks[] = {"ForEachWhile",     "ForEachIf", "RemoveIf",
                                      "ForEachThenClear", "Contains",  "FindIf"};
  static const char* const changes[] = {"PushBack", "Erase", "Clear"};
  return std::string(walks[static_cast<int>(info.param.walk)]) + changes[static_cast<int>(info.param.change)];
}

// Runs the chosen walk over items and passes each element to visit. The functors return whatever
// keeps the walk going, such as true for forEachWhile and false (no match) for the searches, so
// that only the change made in visit can shorten it.
template <typename Container>
void walkWith(Container& items, Walk walk, const std::function<void(int)>& visit) {
  switch (walk) {
    case Walk::kForEachWhile:
      items.forEachWhile([&](int& v) {
        visit(v);
        return true;
      });
      return;
    case Walk::kContains:
      EXPECT_FALSE(items.contains([&](const int& v) {
        visit(v);
        return false;
      }));
      return;
    case Walk::kFindIf:
      EXPECT_EQ(items.findIf(
                    [&](const int& v) {
                      visit(v);
                      return false;
                    },
                    -1),
                -1);
      return;
    default:
      break;
  }
  // Compiled only for the list, so a container without these three walks can still use this
  // function.
  if constexpr (std::is_same_v<Container, LockedList<int>>) {
    switch (walk) {
      case Walk::kForEachIf:
        // visit runs in the predicate, not in the action; the comma drops its void result and
        // yields true.
        items.forEachIf([&](const int& v) { return visit(v), true; }, [](int&) { return true; });
        return;
      case Walk::kRemoveIf:
        // The predicate never matches, so the walk itself removes nothing and returns 0; whatever
        // goes missing comes from the change.
        EXPECT_EQ(items.removeIf([&](const int& v) { return visit(v), false; }), 0u);
        return;
      case Walk::kForEachThenClear:
        items.forEachThenClear([&](int& v) { visit(v); });
        return;
      default:
        break;
    }
  }
  // Reached when a row asks the vector for a walk that only the list branch handles.
  FAIL() << "no such walk for this container";
}

// Fills a container with 1..5, makes the row's change when the walk reaches 2, and compares the
// visited elements, the size right after the change and the final content.
template <typename Container>
void checkChangeFromInsideTheWalk(const ReentrantRow& row) {
  testsupport::HangGuard guard("change inside a walk");
  Container items;
  for (int v = 1; v <= 5; ++v) items.pushBack(v);
  if constexpr (std::is_same_v<Container, LockedVector<int>>) {
    // Full, so that an element added during the walk moves all of them.
    std::lock_guard lock(items);
    // Direct access to the container needs the lock held. With no spare capacity push_back
    // reallocates, and a walk that kept an iterator or reference into the old storage would read
    // freed memory.
    items.container().shrink_to_fit();
  }
  std::vector<int> visited;
  std::size_t sizeAfterChange = 0;
  walkWith(items, row.walk, [&](int v) {
    visited.push_back(v);
    if (v != 2) return;
    switch (row.change) {
      case Change::kPushBack:
        items.pushBack(99);
        break;
      case Change::kErase:
        // Does nothing for the vector, so a kErase row for it would fail the expectations below.
        if constexpr (std::is_same_v<Container, LockedList<int>>) {
          EXPECT_EQ(items.removeIf([](int x) { return x == 2 || x == 4; }), 2u);
        }
        break;
      case Change::kClear:
        items.clear();
        break;
    }
    // Read inside the walk: the size must reflect the change at once, not only when the walk ends.
    sizeAfterChange = items.size();
  });
  // Added elements are not visited; removed ones are not visited any more.
  const std::vector<int> expectVisited = row.change == Change::kPushBack ? std::vector<int>{1, 2, 3, 4, 5}
                                         : row.change == Change::kErase  ? std::vector<int>{1, 2, 3, 5}
                                                                         : std::vector<int>{1, 2};
  EXPECT_EQ(visited, expectVisited);
  std::vector<int> expectLeft = row.change == Change::kPushBack ? std::vector<int>{1, 2, 3, 4, 5, 99}
                                : row.change == Change::kErase  ? std::vector<int>{1, 3, 5}
                                                                : std::vector<int>{};
  // forEachThenClear has already taken 1 when the change comes at 2.
  const bool takesVisited = row.walk == Walk::kForEachThenClear;
  // forEachThenClear drops each element after its functor, so at 2 only element 1 is gone: adding
  // 99 gives 6 - 1 = 5, erasing 2 and 4 gives 3 - 1 = 2. After a clear the size is 0 and there is
  // nothing to subtract.
  const std::size_t expectSize = expectLeft.size() - (takesVisited && row.change != Change::kClear ? 1 : 0);
  // An element added during forEachThenClear is not cleared with the others, so 99 remains as the
  // only one.
  if (takesVisited) expectLeft = row.change == Change::kPushBack ? std::vector<int>{99} : std::vector<int>{};
  EXPECT_EQ(sizeAfterChange, expectSize);
  std::lock_guard lock(items);
  // container() gives direct access, hence the lock above. size() is compared as well, since it
  // must agree with the elements actually stored.
  EXPECT_EQ(std::vector<int>(items.container().begin(), items.container().end()), expectLeft);
  EXPECT_EQ(items.size(), expectLeft.size());
}

class LockedListReentrantTest : public ::testing::TestWithParam<ReentrantRow> {};

TEST_P(LockedListReentrantTest, ChangesFromInsideAWalkAreSafe) {
  checkChangeFromInsideTheWalk<LockedList<int>>(GetParam());
}

std::vector<ReentrantRow> everyWalkWithEveryChange() {
  std::vector<ReentrantRow> rows;
  for (Walk walk : {Walk::kForEachWhile, Walk::kForEachIf, Walk::kRemoveIf, Walk::kForEachThenClear, Walk::kContains,
                    Walk::kFindIf})
    for (Change change : {Change::kPushBack, Change::kErase, Change::kClear}) rows.push_back({walk, change});
  return rows;
}

INSTANTIATE_TEST_SUITE_P(Rows, LockedListReentrantTest, ::testing::ValuesIn(everyWalkWithEveryChange()), rowName);

class LockedVectorReentrantTest : public ::testing::TestWithParam<ReentrantRow> {};

TEST_P(LockedVectorReentrantTest, ChangesFromInsideAWalkAreSafe) {
  checkChangeFromInsideTheWalk<LockedVector<int>>(GetParam());
}

// The three walks that walkWith handles for the vector, each with the two changes that apply to
// it.
INSTANTIATE_TEST_SUITE_P(Rows, LockedVectorReentrantTest,
                         ::testing::Values(ReentrantRow{Walk::kForEachWhile, Change::kPushBack},
                                           ReentrantRow{Walk::kForEachWhile, Change::kClear},
                                           ReentrantRow{Walk::kContains, Change::kPushBack},
                                           ReentrantRow{Walk::kContains, Change::kClear},
                                           ReentrantRow{Walk::kFindIf, Change::kPushBack},
                                           ReentrantRow{Walk::kFindIf, Change::kClear}),
                         rowName);

TEST(LockedListTest, AnObserverMayRemoveItselfAndAnotherDuringTheWalk) {
  // The case of listeners that unsubscribe from their callback: the removed ones are gone
  // at once, for the walk and for the list.
  LockedList<std::shared_ptr<int>> observers;
  // Weak pointers, so that the list stays the sole owner and expired() shows when an element is
  // destroyed.
  std::vector<std::weak_ptr<int>> watched;
  for (int v = 0; v < 4; ++v) {
    auto item = std::make_shared<int>(v);
    watched.push_back(item);
    observers.pushBack(std::move(item));
  }
  std::vector<int> called;
  observers.forEachWhile([&](std::shared_ptr<int>& self) {
    // self refers to an element that may be removed a few lines down, so it must stay valid until
    // the functor returns, even though the list no longer counts it.
    const int id = *self;
    called.push_back(id);
    if (id == 1) {
      observers.removeIf([&](const std::shared_ptr<int>& o) { return *o == 1 || *o == 2; });
      // A second walk inside the first must skip the removed elements as well.
      EXPECT_FALSE(observers.contains([](const std::shared_ptr<int>& o) { return *o == 2; }));
    }
    return true;
  });
  // 2 was still ahead when 1 removed it, so it is not called.
  EXPECT_EQ(called, (std::vector<int>{0, 1, 3}));
  EXPECT_EQ(observers.size(), 2u);
  EXPECT_TRUE(watched[1].expired());  // destroyed once the walk ended
  EXPECT_TRUE(watched[2].expired());
}

TEST(LockedListTest, ConcurrentProducersAndConsumersLoseNothing) {
  testsupport::HangGuard guard("list producers and consumers");
  LockedList<int> list;
  constexpr int kProducers = 4;
  constexpr int kPerProducer = 5000;
  std::atomic<long long> consumedSum{0};
  std::atomic<int> consumed{0};
  std::vector<std::thread> threads;
  for (int p = 0; p < kProducers; ++p) {
    threads.emplace_back([&, p] {
      for (int i = 0; i < kPerProducer; ++i) {
        // Odd numbers go to the back and even ones to the front, so the producers compete with
        // each other at both ends and with the consumers at the front.
        if (i % 2) {
          list.pushBack(p * kPerProducer + i);
        } else {
          list.pushFront(p * kPerProducer + i);
        }
      }
    });
  }
  for (int c = 0; c < 2; ++c) {
    threads.emplace_back([&] {
      int value = 0;
      // The loop ends by the count, not by an empty list, since the list may be empty for a moment
      // while producers still run. A lost element would keep the count below 20000 and show as a
      // hang.
      while (consumed.load() < kProducers * kPerProducer) {
        if (list.popFront(value)) {
          consumedSum += value;
          ++consumed;
        } else {
          std::this_thread::yield();
        }
      }
    });
  }
  for (auto& thread : threads) thread.join();
  const long long n = kProducers * kPerProducer;
  // p * 5000 + i covers 0..19999 once each, so the sum is 20000 * 19999 / 2 = 199990000; a value
  // lost or altered would change it.
  EXPECT_EQ(consumedSum.load(), n * (n - 1) / 2);
  EXPECT_TRUE(list.empty());
}

TEST(LockedVectorTest, OperationsOfTheTable) {
  LockedVector<std::string> vector;
  for (const char* text : {"alpha", "beta", "gamma"}) vector.pushBack(text);
  EXPECT_EQ(vector.size(), 3u);
  EXPECT_TRUE(vector.contains("beta"));
  EXPECT_FALSE(vector.contains("delta"));
  EXPECT_TRUE(vector.contains([](const std::string& s) { return s.size() == 5 && s[0] == 'g'; }));
  EXPECT_EQ(vector.findIf([](const std::string& s) { return s[0] == 'b'; }, ""), "beta");
  EXPECT_EQ(vector.findIf([](const std::string& s) { return s.empty(); }, "none"), "none");

  LogCapture log;
  std::vector<std::string> visited;
  vector.forEachWhile([&](std::string& s) -> bool {
    if (s == "alpha") throw std::runtime_error("first");
    visited.push_back(s);
    return s != "beta";
  });
  EXPECT_EQ(visited, (std::vector<std::string>{"beta"}));
  // Only alpha threw, so there is one line; beta returned false and gamma was not reached.
  EXPECT_EQ(log.lines().size(), 1u);
  EXPECT_FALSE(vector.contains([](const std::string&) -> bool { throw std::runtime_error("search"); }));

  // A compound step under the vector's own lock.
  {
    std::lock_guard lock(vector);
    // This reference may be used only while the lock is held; the braces end both together.
    auto& items = vector.container();
    items.erase(items.begin());
  }
  EXPECT_EQ(vector.size(), 2u);
  vector.clear();
  EXPECT_EQ(vector.size(), 0u);
}

TEST(LockedMapTest, InsertKeepsTheOldValueEraseCountsFindCopies) {
  LockedMap<int, std::string> map;
  map.insert(7, "first");
  // An existing key keeps its value, so 7 still maps to "first" and the size is 2 after the three
  // inserts.
  map.insert(7, "second");
  map.insert(3, "three");
  std::string out = "untouched";
  // A miss leaves out unchanged, so only the return value tells whether out holds a found value.
  EXPECT_FALSE(map.find(5, out));
  EXPECT_EQ(out, "untouched");
  ASSERT_TRUE(map.find(7, out));
  EXPECT_EQ(out, "first");
  EXPECT_EQ(map.size(), 2u);
  EXPECT_EQ(map.erase(7), 1u);
  EXPECT_EQ(map.erase(7), 0u);
  EXPECT_FALSE(map.find(7, out));
  map.clear();
  EXPECT_EQ(map.size(), 0u);
}

TEST(LockedMapTest, ValuesAreReleasedByEraseAndClear) {
  LockedMap<int, std::shared_ptr<int>> map;
  auto a = std::make_shared<int>(1);
  auto b = std::make_shared<int>(2);
  std::weak_ptr<int> wa = a, wb = b;
  // Moved in, so the map holds the only strong reference; a copy left in a would keep wa alive
  // after the erase.
  map.insert(1, std::move(a));
  map.insert(2, std::move(b));
  map.erase(1);
  EXPECT_TRUE(wa.expired());
  map.clear();
  EXPECT_TRUE(wb.expired());
}

TEST(LockedMapTest, ConcurrentInsertsAndLookups) {
  testsupport::HangGuard guard("map inserts and lookups");
  LockedMap<int, int> map;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 2000; ++i) {
        // i stays below 10000, so the threads' keys do not meet, and each thread must find its own
        // value right after inserting it, whatever the others do.
        map.insert(t * 10000 + i, i);
        int value = -1;
        EXPECT_TRUE(map.find(t * 10000 + i, value));
        EXPECT_EQ(value, i);
        if (i % 3 == 0) map.erase(t * 10000 + i);
      }
    });
  }
  for (auto& thread : threads) thread.join();
  // Each thread erases i = 0, 3, ..., 1998, which is 667 keys, and keeps 1333: 4 * 1333 = 5332.
  EXPECT_EQ(map.size(), 4u * (2000 - 667));
}

}  // namespace
