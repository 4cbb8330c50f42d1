/*
 * Checks the counter, event, lock, mutex, semaphore, multi-object wait and observer classes, first
 * from one thread and then with threads competing. Most state checks wait with a limit of 0, which
 * reports at once; a successful wait uses up an auto-reset event or one semaphore count, so the
 * order of the expectations matters. Where an unbounded wait must be released from outside, a
 * Later is built just before the wait and signals once the waiting thread is blocked. Tests that
 * use a HangGuard declare it first, so it is destroyed last and also covers the joins done by
 * destructors.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "HangGuard.h"
#include "TestSupport.h"
#include "ThreadState.h"
#include "core/sync/AtomicCounter.h"
#include "core/sync/CSyncAutoLock.h"
#include "core/sync/CSyncEvent.h"
#include "core/sync/CSyncLock.h"
#include "core/sync/CSyncMutex.h"
#include "core/sync/CSyncSemaphore.h"
#include "core/sync/Event.h"
#include "core/sync/Observer.h"
#include "core/sync/WaitForSyncObjects.h"
#include "core/sync/WaitResult.h"

namespace {

using namespace std::chrono_literals;
using zyr::kWaitFailed;
using zyr::kWaitSignalled;
using zyr::kWaitTimeout;

// Runs fn on another thread once the constructing thread is blocked (in the unbounded wait it
// goes into next), so that the wait is released while it waits, not found signalled.
class Later {
 public:
  // The waiter's id is taken in the capture list, which runs on the constructing thread; inside
  // the body the same call would yield the new thread's own id. The check is an EXPECT, so fn
  // still runs after a failure and the unbounded wait gets its signal.
  explicit Later(std::function<void()> fn)
      : thread_([fn = std::move(fn), waiter = testsupport::currentThreadId()] {
          EXPECT_TRUE(testsupport::waitUntilBlocked(waiter)) << "the waiter never blocked";
          fn();
        }) {}
  // Joining here keeps objects that fn captured by reference alive until it has finished, provided
  // the Later is declared after them.
  ~Later() { thread_.join(); }

 private:
  std::thread thread_;
};

TEST(AtomicCounterTest, OperationsReturnTheirDocumentedValues) {
  zyr::AtomicCounter counter(5);
  // exchangeAdd and exchange return the value before the change, increment and decrement the value
  // after it. So 5 comes back here while the counter becomes 8, and adding 0 serves as a plain
  // read.
  EXPECT_EQ(counter.exchangeAdd(3), 5);
  EXPECT_EQ(counter.exchangeAdd(0), 8);
  EXPECT_EQ(counter.increment(), 9);
  EXPECT_EQ(counter.decrement(), 8);
  EXPECT_EQ(counter.exchange(-2), 8);
  EXPECT_EQ(counter.exchangeAdd(0), -2);
}

TEST(AtomicCounterTest, ConcurrentChangesBalance) {
  zyr::AtomicCounter counter(0);
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t)
    threads.emplace_back([&] {
      // Each round adds 1 + 2 - 1 = 2, so the total is 160000 whatever the interleaving, and one
      // lost update would change it.
      for (int i = 0; i < 10000; ++i) {
        counter.increment();
        counter.exchangeAdd(2);
        counter.decrement();
      }
    });
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(counter.exchangeAdd(0), 8 * 10000 * 2);
}

TEST(EventTest, EmptyEventFails) {
  zyr::Event empty;
  EXPECT_TRUE(empty.empty());
  EXPECT_FALSE(empty.set());
  EXPECT_FALSE(empty.reset());
  EXPECT_EQ(empty.wait(0), kWaitFailed);
  // A default-constructed Event has no object behind it, so even recreate fails; an event that was
  // closed can be recreated.
  EXPECT_FALSE(empty.recreate(true, true));
  EXPECT_EQ(empty.close(), -1);
}

TEST(EventTest, AutoResetLetsOneWaitThroughManualStaysSignalled) {
  // The first argument selects manual reset, the second the initial state. This event starts
  // signalled, and the first wait uses that signal up.
  zyr::Event autoReset(false, true);
  EXPECT_EQ(autoReset.wait(0), kWaitSignalled);
  EXPECT_EQ(autoReset.wait(0), kWaitTimeout);
  EXPECT_EQ(autoReset.wait(10), kWaitTimeout);

  zyr::Event manual(true, false);
  EXPECT_EQ(manual.wait(0), kWaitTimeout);
  EXPECT_TRUE(manual.set());
  EXPECT_EQ(manual.wait(0), kWaitSignalled);
  EXPECT_EQ(manual.wait(0), kWaitSignalled);
  EXPECT_TRUE(manual.reset());
  EXPECT_EQ(manual.wait(0), kWaitTimeout);
}

TEST(EventTest, CopiesShareTheEventAndNegativeWaitHasNoLimit) {
  testsupport::HangGuard guard("unbounded event wait");
  zyr::Event event(false, false);
  zyr::Event copy = event;
  Later setter([copy] { copy.set(); });
  // The signal is given through a copy, so the wait ends only if both share one state. The lambda
  // is not mutable, which makes its captured copy const, so set has to be callable on a const
  // Event.
  EXPECT_EQ(event.wait(-5), kWaitSignalled);
}

TEST(EventTest, NamedEventsAreSharedAndCloseEndsTheObject) {
  zyr::Event first(true, false, "movanta-test-event");
  // This asks for auto-reset under a name already in use by a manual event. The existing object
  // wins, so two waits in a row succeed below.
  zyr::Event second(false, false, "movanta-test-event");
  EXPECT_TRUE(first.set());
  EXPECT_EQ(second.wait(0), kWaitSignalled);  // same object: manual reset stays
  EXPECT_EQ(second.wait(0), kWaitSignalled);

  zyr::Event copy = first;
  // Closing acts on the shared object and not on one handle: the copy fails from here on, and a
  // second close returns -1.
  EXPECT_EQ(first.close(), 0);
  EXPECT_FALSE(copy.set());
  EXPECT_EQ(copy.wait(0), kWaitFailed);
  EXPECT_EQ(first.close(), -1);
  // Recreating through the copy revives first as well, now with auto-reset and signalled: one wait
  // succeeds and the next times out.
  EXPECT_TRUE(copy.recreate(false, true));
  EXPECT_EQ(first.wait(0), kWaitSignalled);
  EXPECT_EQ(first.wait(0), kWaitTimeout);
}

TEST(EventTest, SetWakesEveryWaiterOfAManualEvent) {
  testsupport::HangGuard guard("manual event waiters");
  zyr::Event event(true, false);
  std::atomic<int> woken{0};
  std::vector<std::thread> waiters;
  std::mutex idsMutex;
  std::vector<pid_t> ids;
  for (int i = 0; i < 6; ++i)
    waiters.emplace_back([&] {
      {
        std::lock_guard<std::mutex> lock(idsMutex);
        // The id is stored before the wait starts, so six ids prove only that the threads run;
        // waitUntilBlocked then covers the gap up to the wait itself.
        ids.push_back(testsupport::currentThreadId());
      }
      // The limit turns a missed wake-up into a count below 6 instead of a join that never
      // returns.
      if (event.wait(10000) == kWaitSignalled) ++woken;
    });
  // Every waiter is inside its wait before the one set: a set that wakes only some fails.
  ASSERT_TRUE(testsupport::waitFor([&] {
    std::lock_guard<std::mutex> lock(idsMutex);
    return ids.size() == 6;
  }));
  // ids is read without the mutex here because all six entries were seen under it and no thread
  // adds another.
  for (pid_t id : ids) ASSERT_TRUE(testsupport::waitUntilBlocked(id));
  EXPECT_EQ(woken.load(), 0);
  event.set();
  for (auto& waiter : waiters) waiter.join();
  EXPECT_EQ(woken.load(), 6);
}

TEST(CSyncLockTest, RecursiveAndGuarded) {
  CSyncLock lock;
  lock.lock();
  // The same thread locks twice, which would block for ever on a lock that is not recursive. Each
  // lock needs its own unlock.
  lock.lock();
  EXPECT_EQ(lock.unlock(), 0);
  EXPECT_EQ(lock.unlock(), 0);

  int shared = 0;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&] {
      for (int i = 0; i < 5000; ++i) {
        CSyncAutoLock guard(lock);
        // The second guard is built from a pointer and relies on recursion, since the first
        // already holds the lock. shared is a plain int, so broken exclusion can show up as a
        // total below 4 * 5000.
        CSyncAutoLock again(&lock);
        ++shared;
      }
    });
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(shared, 20000);
  // A guard on a null pointer must be constructed and destroyed without touching a lock.
  CSyncAutoLock none(static_cast<CSyncLock*>(nullptr));
}

TEST(CSyncEventTest, WaitResultsAndClose) {
  // The single argument selects manual reset; the event starts unsignalled.
  CSyncEvent event(false);
  EXPECT_TRUE(event.isValid());
  EXPECT_EQ(event.wait(0), kWaitTimeout);
  EXPECT_TRUE(event.set());
  EXPECT_EQ(event.wait(0), kWaitSignalled);
  EXPECT_EQ(event.wait(5), kWaitTimeout);

  CSyncEvent manual(true);
  EXPECT_TRUE(manual.set());
  EXPECT_EQ(manual.wait(0), kWaitSignalled);
  EXPECT_EQ(manual.wait(0), kWaitSignalled);
  EXPECT_TRUE(manual.reset());
  EXPECT_EQ(manual.wait(0), kWaitTimeout);

  manual.close();
  EXPECT_FALSE(manual.isValid());
  EXPECT_FALSE(manual.set());
  EXPECT_FALSE(manual.reset());
  // A closed event answers kWaitFailed rather than kWaitTimeout, so a caller can tell it from one
  // that is merely not signalled.
  EXPECT_EQ(manual.wait(0), kWaitFailed);
}

TEST(CSyncEventTest, WaitsAcrossThreads) {
  testsupport::HangGuard guard("cross-thread event");
  CSyncEvent event(false);
  Later setter([&] { event.set(); });
  EXPECT_EQ(event.wait(-1), kWaitSignalled);
}

// A pair is valid when maximum is above 0 and initial lies between 0 and maximum. 3 of 3 is
// accepted, while -1 of 3, 0 of 0 and 4 of 3 are refused.
struct SemaphoreCreateRow {
  long initial;
  long maximum;
  bool valid;
};

class CSyncSemaphoreCreateTest : public ::testing::TestWithParam<SemaphoreCreateRow> {};

TEST_P(CSyncSemaphoreCreateTest, CreationFailsForImpossibleCounts) {
  CSyncSemaphore semaphore(GetParam().initial, GetParam().maximum);
  EXPECT_EQ(semaphore.isValid(), GetParam().valid);
  if (!GetParam().valid) {
    // Returns at once although the wait would have no limit.
    EXPECT_FALSE(semaphore.wait(-1));
    EXPECT_FALSE(semaphore.release());
    // The odd start value shows that a failed release leaves the caller's variable alone.
    long previous = -7;
    EXPECT_FALSE(semaphore.release(1, &previous));
    EXPECT_EQ(previous, -7);
  }
}

INSTANTIATE_TEST_SUITE_P(Rows, CSyncSemaphoreCreateTest,
                         ::testing::Values(SemaphoreCreateRow{0, 1, true}, SemaphoreCreateRow{3, 3, true},
                                           SemaphoreCreateRow{-1, 3, false}, SemaphoreCreateRow{0, 0, false},
                                           SemaphoreCreateRow{4, 3, false}));

TEST(CSyncSemaphoreTest, CountsDownAndUpToTheMaximum) {
  CSyncSemaphore semaphore(2, 3);
  EXPECT_TRUE(semaphore.wait(0));
  EXPECT_TRUE(semaphore.wait(0));
  EXPECT_FALSE(semaphore.wait(5));
  long previous = -1;
  // Both counts are taken by now, so the previous value is 0 and adding 3 fills the semaphore
  // exactly.
  EXPECT_TRUE(semaphore.release(3, &previous));
  EXPECT_EQ(previous, 0);
  EXPECT_FALSE(semaphore.release());  // would pass the maximum
  // A release of 0 is refused although it could not pass the maximum. The three waits that follow,
  // and the failing fourth, show that neither refused release changed the count.
  EXPECT_FALSE(semaphore.release(0, nullptr));
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(semaphore.wait(0));
  EXPECT_FALSE(semaphore.wait(0));
}

TEST(CSyncSemaphoreTest, ReleasesHandOutExactlyAsManyWaits) {
  testsupport::HangGuard guard("semaphore hand-out");
  CSyncSemaphore semaphore(0, 100);
  std::atomic<int> taken{0};
  std::vector<std::thread> waiters;
  // Each waiter loops until a wait times out, so no stop signal is needed. A sum of exactly 50
  // means that no release was lost and none was handed out twice.
  for (int i = 0; i < 8; ++i)
    waiters.emplace_back([&] {
      while (semaphore.wait(200)) ++taken;
    });
  for (int i = 0; i < 50; ++i) ASSERT_TRUE(semaphore.release());
  for (auto& waiter : waiters) waiter.join();
  EXPECT_EQ(taken.load(), 50);
}

TEST(CSyncMutexTest, OwnedByOneThreadRecursively) {
  testsupport::HangGuard guard("mutex ownership");
  CSyncMutex mutex;
  ASSERT_TRUE(mutex.lock());
  ASSERT_TRUE(mutex.lock());
  // Starts as true so that only a wait that really ran and failed can make it false.
  bool otherGot = true;
  // Ownership belongs to a thread, so the attempt must come from another one; here the lock would
  // simply nest. WaitForSyncObjects serves as a lock attempt with a time limit.
  std::thread([&] {
    CSyncObject* objects[] = {&mutex};
    otherGot = WaitForSyncObjects(1, objects, false, 10) == kWaitSignalled;
    EXPECT_FALSE(mutex.unlock());  // not the owner
  }).join();
  EXPECT_FALSE(otherGot);
  EXPECT_TRUE(mutex.unlock());
  EXPECT_TRUE(mutex.unlock());
  // Two locks were matched by two unlocks, so this thread no longer owns the mutex and a third
  // unlock fails.
  EXPECT_FALSE(mutex.unlock());

  int shared = 0;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&] {
      for (int i = 0; i < 1000; ++i) {
        ASSERT_TRUE(mutex.lock());
        ++shared;
        ASSERT_TRUE(mutex.unlock());
      }
    });
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(shared, 4000);
}

TEST(CSyncMutexTest, NamedMutexesShareOneObject) {
  CSyncMutex first("movanta-test-mutex");
  CSyncMutex second("movanta-test-mutex");
  ASSERT_TRUE(first.lock());
  bool otherGot = true;
  std::thread([&] {
    CSyncObject* objects[] = {&second};
    otherGot = WaitForSyncObjects(1, objects, false, 10) == kWaitSignalled;
  }).join();
  EXPECT_FALSE(otherGot);
  EXPECT_TRUE(second.unlock());  // the same object, owned by this thread

  zyr::Event event(true, false, "movanta-test-kind");
  // Events and mutexes share one set of names: a name taken by an event gives an invalid mutex,
  // not a second object.
  CSyncMutex clash("movanta-test-kind");
  EXPECT_FALSE(clash.isValid());
  EXPECT_FALSE(clash.lock());
}

TEST(WaitForSyncObjectsTest, AnyReturnsTheIndexOfTheObjectTaken) {
  CSyncEvent a(false), b(false), c(true);
  CSyncObject* objects[] = {&a, &b, &c};
  EXPECT_EQ(WaitForSyncObjects(3, objects, false, 0), kWaitTimeout);
  b.set();
  EXPECT_EQ(WaitForSyncObjects(3, objects, false, 0), kWaitSignalled + 1);
  EXPECT_EQ(WaitForSyncObjects(3, objects, false, 0), kWaitTimeout);  // b was auto-reset
  // c is set before a, yet a is reported first: the index decides, not the order of signalling.
  // Taking a resets it, which leaves c for the following calls.
  c.set();
  a.set();
  EXPECT_EQ(WaitForSyncObjects(3, objects, false, 0), kWaitSignalled + 0);  // the lowest index first
  EXPECT_EQ(WaitForSyncObjects(3, objects, false, 0), kWaitSignalled + 2);
  EXPECT_EQ(WaitForSyncObjects(3, objects, false, 0), kWaitSignalled + 2);  // manual stays
}

TEST(WaitForSyncObjectsTest, AllTakesNothingUntilEveryObjectIsSignalled) {
  testsupport::HangGuard guard("wait for all");
  CSyncEvent event(false);
  CSyncSemaphore semaphore(1, 1);
  CSyncObject* objects[] = {&event, &semaphore};
  // The semaphore is free but the event is not, so the wait must time out without taking the
  // semaphore's only count.
  EXPECT_EQ(WaitForSyncObjects(2, objects, true, 5), kWaitTimeout);
  EXPECT_TRUE(semaphore.wait(0));  // the failed wait for all did not take the semaphore
  EXPECT_TRUE(semaphore.release());

  Later setter([&] { event.set(); });
  // A wait for all returns plain kWaitSignalled with no index added, and it takes both objects, as
  // the next two checks show.
  EXPECT_EQ(WaitForSyncObjects(2, objects, true, -1), kWaitSignalled);
  EXPECT_FALSE(semaphore.wait(0));
  EXPECT_EQ(event.wait(0), kWaitTimeout);
}

TEST(WaitForSyncObjectsTest, RefusesBadArguments) {
  CSyncEvent a(false), closed(false);
  closed.close();
  CSyncObject* duplicate[] = {&a, &a};
  CSyncObject* withNull[] = {&a, nullptr};
  CSyncObject* withClosed[] = {&a, &closed};
  EXPECT_EQ(WaitForSyncObjects(2, duplicate, false, 0), kWaitFailed);
  EXPECT_EQ(WaitForSyncObjects(2, withNull, false, 0), kWaitFailed);
  EXPECT_EQ(WaitForSyncObjects(2, withClosed, true, 0), kWaitFailed);
  EXPECT_EQ(WaitForSyncObjects(0, duplicate, false, 0), kWaitFailed);
  std::vector<CSyncEvent> many(zyr::kMaxWaitObjects + 1);
  std::vector<CSyncObject*> pointers;
  for (auto& event : many) pointers.push_back(&event);
  EXPECT_EQ(WaitForSyncObjects(zyr::kMaxWaitObjects + 1, pointers.data(), false, 0), kWaitFailed);
  many.back().set();
  // Skipping the first pointer leaves exactly the permitted number, with the signalled event at
  // the last index, kMaxWaitObjects - 1. The limit itself is thus accepted and one more is
  // refused.
  EXPECT_EQ(WaitForSyncObjects(zyr::kMaxWaitObjects, pointers.data() + 1, false, 0),
            kWaitSignalled + zyr::kMaxWaitObjects - 1);
}

TEST(WaitForSyncObjectsTest, ManyThreadsCompeteForMixedObjects) {
  testsupport::HangGuard guard("mixed waits");
  CSyncSemaphore tokens(0, 1000);
  CSyncEvent done(true);
  // done comes first, so it wins when both are signalled. It must be set only after all 300 tokens
  // are counted, or waiters would leave with tokens remaining. Being manual, one set releases all
  // six threads.
  CSyncObject* objects[] = {&done, &tokens};
  std::atomic<int> takenTokens{0};
  std::vector<std::thread> waiters;
  for (int i = 0; i < 6; ++i)
    waiters.emplace_back([&] {
      for (;;) {
        const int result = WaitForSyncObjects(2, objects, false, 5000);
        if (result == kWaitSignalled + 1) {
          ++takenTokens;
          continue;
        }
        break;  // done, or a time-out that the count below reveals
      }
    });
  for (int i = 0; i < 300; ++i) ASSERT_TRUE(tokens.release());
  ASSERT_TRUE(testsupport::waitFor([&] { return takenTokens.load() == 300; }));
  done.set();
  for (auto& waiter : waiters) waiter.join();
  EXPECT_EQ(takenTokens.load(), 300);
}

// An observer may go as soon as Detach has returned: a call under way on the notifying thread is
// waited for, and one from inside its own Update does not wait for itself.
TEST(ObserverTest, DetachWaitsForAnUpdateUnderWayButNotForItself) {
  testsupport::HangGuard guard("observer detach", std::chrono::seconds(20));
  struct Slow : CObserver<int> {
    std::atomic<bool> inside{false};
    std::atomic<bool> left{false};
    void Update(int, CObservable<int>*) override {
      inside = true;
      // The pause keeps Update running while the main thread calls Detach; left is set last, so it
      // proves that the call was over.
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
      left = true;
    }
  };
  CObservable<int> source;
  Slow slow;
  source.Attach(&slow);
  std::thread notifier([&] { source.NotifyObservers(1); });
  ASSERT_TRUE(testsupport::waitFor([&] { return slow.inside.load(); }));
  source.Detach(&slow);
  // This must be checked before the join, after which left would be true even if Detach had not
  // waited.
  EXPECT_TRUE(slow.left.load()) << "Detach returned while Update still ran";
  notifier.join();

  struct SelfDetaching : CObserver<int> {
    int calls = 0;
    void Update(int, CObservable<int>* from) override {
      ++calls;
      // Detach runs inside the notification it would otherwise wait for, so waiting here would
      // never end. The second notification then finds no observer and calls stays at 1.
      from->Detach(this);
    }
  };
  SelfDetaching self;
  source.Attach(&self);
  source.NotifyObservers(2);
  source.NotifyObservers(3);
  EXPECT_EQ(self.calls, 1);
  EXPECT_EQ(source.ObserverCount(), 0u);
}

}  // namespace
