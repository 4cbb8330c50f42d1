/*
 * Exercises the worker pool: how many threads it makes, in which order tasks run, when idle
 * workers end, and what stop and start leave behind. Gates do most of the steering: a task opens
 * one to show it has begun, or waits on one so that its worker stays busy while the test looks at
 * the counts. Workers change state on their own time, so the tests poll with waitFor where a count
 * has yet to settle and check directly where the pool must already have settled it. HangGuard
 * bounds the tests, since many faults here would show up as a wait without end.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <random>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

#include "Gate.h"
#include "HangGuard.h"
#include "TestSupport.h"
#include "core/threads/ThreadPool.h"

namespace {

using namespace std::chrono_literals;
using testsupport::Gate;
using testsupport::HangGuard;
using testsupport::waitFor;
using zyr::ThreadPool;

// Counts the tasks running at once and the most seen.
class Concurrency {
 public:
  void enter() {
    // Each thread compares the count it produced itself. Reading current_ again could miss a peak
    // if another task left in between.
    const int now = ++current_;
    int peak = peak_.load();
    // A failed exchange reloads peak. With now 3 and peak 2, another thread may store 4 first: the
    // exchange fails, peak becomes 4 and the loop ends without lowering it.
    while (now > peak && !peak_.compare_exchange_weak(peak, now)) {
    }
  }
  void leave() { --current_; }
  int peak() const { return peak_.load(); }

 private:
  std::atomic<int> current_{0};
  std::atomic<int> peak_{0};
};

TEST(ThreadPoolTest, EmptyStartCreatesNoWorkerUntilATaskComes) {
  HangGuard guard("empty start");
  // The arguments are the least and the most workers, the idle time-out in milliseconds, and
  // whether to start at once.
  ThreadPool pool(0, 4, 1000, true);
  EXPECT_TRUE(pool.isRunning());
  EXPECT_EQ(pool.workerCount(), 0);
  Gate ran;
  pool.addTask([&] { ran.open(); });
  // Checked without waiting: addTask has to count the new worker before it returns.
  EXPECT_EQ(pool.workerCount(), 1);
  EXPECT_TRUE(ran.pass());
}

TEST(ThreadPoolTest, TheCapOnWorkersHoldsAndEveryTaskRuns) {
  HangGuard guard("worker cap", 60s);
  constexpr unsigned kMax = 32;
  constexpr int kTasks = 40;
  ThreadPool pool(0, kMax, 0, false);
  Concurrency concurrency;
  Gate release;
  std::atomic<int> done{0};
  std::mutex mutex;
  std::set<std::thread::id> threads;
  for (int i = 0; i < kTasks; ++i)
    pool.addTask([&] {
      concurrency.enter();
      {
        std::lock_guard lock(mutex);
        threads.insert(std::this_thread::get_id());
      }
      // Every task stays here until the release, so 32 of the 40 hold all the workers and 8 remain
      // queued.
      release.pass();
      concurrency.leave();
      ++done;
    });
  EXPECT_EQ(pool.workerCount(), 0);  // a stopped pool only queues
  ASSERT_TRUE(pool.start());
  EXPECT_LE(pool.workerCount(), static_cast<int>(kMax));
  // The peak reaches 32 only if that many tasks are truly inside at the same time.
  ASSERT_TRUE(waitFor([&] { return concurrency.peak() == static_cast<int>(kMax); }));
  // More tasks while every worker is busy must not pass the cap either.
  for (int i = 0; i < 10; ++i)
    pool.addTask([&] {
      concurrency.enter();
      concurrency.leave();
      ++done;
    });
  EXPECT_LE(pool.workerCount(), static_cast<int>(kMax));
  release.open();
  ASSERT_TRUE(waitFor([&] { return done.load() == kTasks + 10; }));
  EXPECT_EQ(concurrency.peak(), static_cast<int>(kMax));
  EXPECT_LE(threads.size(), kMax);
  ASSERT_TRUE(waitFor([&] { return pool.workerCount() == 0; }));  // idle time-out 0
}

TEST(ThreadPoolTest, ATaskForAnIdleWorkerCreatesNoThread) {
  HangGuard guard("idle worker");
  ThreadPool pool(1, 4, 60000, true);
  // Without this wait the first task could find no idle worker and rightly get a second one.
  ASSERT_TRUE(waitFor([&] { return pool.idleWorkerCount() == 1; }));
  for (int i = 0; i < 5; ++i) {
    Gate ran;
    pool.addTask([&] { ran.open(); });
    ASSERT_TRUE(ran.pass());
    ASSERT_TRUE(waitFor([&] { return pool.idleWorkerCount() == 1; }));
  }
  EXPECT_EQ(pool.workerCount(), 1);
  EXPECT_EQ(pool.workerRecordCount(), 1u);
}

TEST(ThreadPoolTest, FrontPriorityRunsBeforeQueuedTasks) {
  HangGuard guard("queue order");
  ThreadPool pool(0, 1, 1000, false);
  std::mutex mutex;
  std::vector<int> order;
  auto record = [&](int id) {
    return [&, id] {
      std::lock_guard lock(mutex);
      order.push_back(id);
    };
  };
  pool.addTask(record(1));
  pool.addTask(record(2), 0);
  pool.addTask(record(3), ThreadPool::kFrontPriority);
  pool.addTask(record(4), 2);
  pool.addTask(record(5), ThreadPool::kFrontPriority);
  pool.start();
  ASSERT_TRUE(waitFor([&] {
    std::lock_guard lock(mutex);
    return order.size() == 5;
  }));
  // The single worker takes nothing until start, so the whole queue is in place first. 3 goes to
  // the front, then 5 goes before it; 1, 2 and 4 keep their order of arrival, as priorities 0 and
  // 2 rank alike.
  EXPECT_EQ(order, (std::vector<int>{5, 3, 1, 2, 4}));
}

TEST(ThreadPoolTest, StopEmptiesEverythingAndAStoppedPoolOnlyQueues) {
  HangGuard guard("stop");
  ThreadPool pool(2, 4, 1000, true);
  Gate entered, release;
  std::atomic<int> ran{0};
  pool.addTask([&] {
    entered.open();
    release.pass();
    ++ran;
  });
  ASSERT_TRUE(entered.pass());
  ThreadPool* poolPointer = &pool;
  // stop blocks until the running task ends, and that task waits for this thread to open the gate,
  // so stop needs a thread of its own.
  std::thread stopper([poolPointer] { poolPointer->stop(); });
  // The pool reports itself stopped as soon as stop begins, while the task is still held.
  ASSERT_TRUE(waitFor([&] { return !pool.isRunning(); }));
  release.open();  // stop waits for the running task
  stopper.join();
  EXPECT_EQ(ran.load(), 1);
  EXPECT_FALSE(pool.isRunning());
  EXPECT_EQ(pool.queuedTaskCount(), 0u);
  EXPECT_EQ(pool.workerRecordCount(), 0u);
  EXPECT_EQ(pool.workerCount(), 0);

  pool.addTask([&] { ++ran; });
  EXPECT_EQ(pool.workerCount(), 0);
  EXPECT_EQ(pool.queuedTaskCount(), 1u);
  // The task queued while the pool was stopped must run after the restart without another addTask.
  pool.start();
  ASSERT_TRUE(waitFor([&] { return ran.load() == 2; }));
}

TEST(ThreadPoolTest, StopDropsTasksThatHadNotStarted) {
  HangGuard guard("stop drops");
  ThreadPool pool(0, 1, 1000, true);
  Gate entered, release;
  auto payload = std::make_shared<int>(0);
  std::weak_ptr<int> watched = payload;
  std::atomic<int> ran{0};
  pool.addTask([&] {
    entered.open();
    release.pass();
  });
  ASSERT_TRUE(entered.pass());
  for (int i = 0; i < 20; ++i) pool.addTask([payload, &ran] { ++ran; });
  // From here the 20 queued closures are the only owners of the payload, so it expires only if
  // stop destroys them and does not merely leave them unrun.
  payload.reset();
  std::thread opener([&] {
    // Only once the stop has begun may the running task end, or the worker takes the next.
    waitFor([&] { return !pool.isRunning(); });
    release.open();
  });
  pool.stop();
  opener.join();
  EXPECT_EQ(ran.load(), 0);
  EXPECT_TRUE(watched.expired());
}

TEST(ThreadPoolTest, AThrowingTaskDoesNotEndItsWorker) {
  HangGuard guard("throwing task");
  ThreadPool pool(1, 1, 60000, true);
  std::thread::id first, second;
  Gate done;
  pool.addTask([&] {
    first = std::this_thread::get_id();
    throw std::runtime_error("task failed");
  });
  // An int is no std::exception, so a handler for that type alone would let this one end the
  // thread.
  pool.addTask([] { throw 3; });
  pool.addTask([&] {
    second = std::this_thread::get_id();
    done.open();
  });
  ASSERT_TRUE(done.pass());
  // The same thread id after two throws shows that the worker lived on and was not replaced.
  EXPECT_EQ(first, second);
  EXPECT_EQ(pool.workerCount(), 1);
}

TEST(ThreadPoolTest, IdleWorkersAboveTheMinimumEndOneByOne) {
  HangGuard guard("idle retirement");
  ThreadPool pool(2, 8, 30, true);
  Gate release;
  std::atomic<int> started{0};
  for (int i = 0; i < 5; ++i)
    pool.addTask([&] {
      ++started;
      release.pass();
    });
  ASSERT_TRUE(waitFor([&] { return started.load() == 5; }));
  // A worker that has not yet reported idle is not counted, so one more may have been made.
  EXPECT_GE(pool.workerCount(), 5);
  EXPECT_LE(pool.workerCount(), 8);
  release.open();
  ASSERT_TRUE(waitFor([&] { return pool.workerCount() == 2; }));
  // More than three time-outs of 30 ms pass, enough for a worker below the minimum to end wrongly.
  std::this_thread::sleep_for(100ms);  // several time-outs later the minimum is still there
  EXPECT_EQ(pool.workerCount(), 2);
  Gate ran;
  pool.addTask([&] { ran.open(); });
  EXPECT_TRUE(ran.pass());
}

TEST(ThreadPoolTest, ZeroTimeoutMinimumWorkersDoNotSpinAndStillServe) {
  HangGuard guard("minimum with zero time-out");
  ThreadPool pool(1, 2, 0, true);
  // Each task is added only after the one before it has run, so the worker is back at its zero
  // time-out at about every hand-over.
  for (int i = 0; i < 50; ++i) {
    Gate ran;
    pool.addTask([&] { ran.open(); });
    ASSERT_TRUE(ran.pass()) << i;
  }
  EXPECT_GE(pool.workerCount(), 1);
}

// One pairing of idle time-out and maximum for the drain test.
struct DrainRow {
  unsigned idleTimeoutMs;
  unsigned maxThreads;
};

class ThreadPoolDrainTest : public ::testing::TestWithParam<DrainRow> {};

// The task comes while the only worker is deciding to end: it must run all the same.
TEST_P(ThreadPoolDrainTest, DrainThenAddOneTaskFinishes) {
  HangGuard guard("drain then add", 60s);
  ThreadPool pool(0, GetParam().maxThreads, GetParam().idleTimeoutMs, true);
  // The fixed seed gives the same series of pauses in every run, though thread timing still
  // varies.
  std::mt19937 random(12345);
  // Pauses of 0 to 1500 microseconds fall before, at and after a time-out of 1 ms.
  std::uniform_int_distribution<int> pauseUs(0, 1500);
  for (int i = 0; i < 400; ++i) {
    Gate ran;
    pool.addTask([&] { ran.open(); });
    ASSERT_TRUE(ran.pass(5000)) << "task " << i << " was stranded";
    // Land the next task anywhere in the worker's idle time-out.
    std::this_thread::sleep_for(std::chrono::microseconds(pauseUs(random)));
  }
  // With every worker gone, the last task needs a new thread.
  ASSERT_TRUE(waitFor([&] { return pool.workerCount() == 0; }));
  Gate last;
  pool.addTask([&] { last.open(); });
  EXPECT_TRUE(last.pass(5000));
}

// With a maximum of 1 the pool can make no second worker to rescue a task that the ending one
// missed.
INSTANTIATE_TEST_SUITE_P(Rows, ThreadPoolDrainTest,
                         ::testing::Values(DrainRow{0, 1}, DrainRow{1, 1}, DrainRow{0, 32}, DrainRow{1, 4}));

TEST(ThreadPoolTest, ManyProducersLoseNoTask) {
  HangGuard guard("producers", 60s);
  ThreadPool pool(0, 8, 5, true);
  std::atomic<int> done{0};
  std::vector<std::thread> producers;
  for (int p = 0; p < 4; ++p)
    producers.emplace_back([&, p] {
      // Every seventh task goes to the front, shifted by the producer's number so that the four do
      // not do so in step. The total is 4 * 2000 = 8000.
      for (int i = 0; i < 2000; ++i) pool.addTask([&] { ++done; }, (i + p) % 7 == 0 ? ThreadPool::kFrontPriority : 0);
    });
  for (auto& producer : producers) producer.join();
  ASSERT_TRUE(waitFor([&] { return done.load() == 8000; }, 30s));
  EXPECT_LE(pool.workerCount(), 8);
}

TEST(ThreadPoolTest, StopFromATaskDoesNotHang) {
  HangGuard guard("stop from a task");
  ThreadPool pool(0, 2, 1000, true);
  Gate stopped;
  pool.addTask([&] {
    // A thread cannot join itself, so stop has to leave out the worker it is called on and still
    // return.
    pool.stop();
    stopped.open();
  });
  ASSERT_TRUE(stopped.pass());
  EXPECT_FALSE(pool.isRunning());
  pool.stop();  // collects the worker that stopped its pool
  EXPECT_EQ(pool.workerRecordCount(), 0u);
  EXPECT_EQ(pool.workerCount(), 0);
}

TEST(ThreadPoolTest, StartAndStopFromManyThreadsAtOnce) {
  HangGuard guard("overlapping start/stop", 60s);
  ThreadPool pool(1, 4, 0, false);
  std::atomic<int> ran{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&, t] {
      for (int i = 0; i < 200; ++i) {
        // The thread number shifts the cycle: in round 0 the threads 0 and 3 start, 1 adds and 2
        // stops, so the calls really overlap.
        switch ((i + t) % 3) {
          case 0:
            pool.start();
            break;
          case 1:
            pool.addTask([&] { ++ran; });
            break;
          default:
            pool.stop();
            break;
        }
      }
    });
  for (auto& thread : threads) thread.join();
  // The threads may leave the pool running or stopped; this last stop settles it. How many tasks
  // ran depends on timing, so ran is not checked.
  pool.stop();
  EXPECT_EQ(pool.workerRecordCount(), 0u);
  EXPECT_EQ(pool.workerCount(), 0);
  EXPECT_FALSE(pool.isRunning());
}

TEST(ThreadPoolTest, StartStopStress) {
  HangGuard guard("pool start/stop", 60s);
  ThreadPool pool(1, 4, 0, false);
  std::atomic<int> ran{0};
  for (int i = 0; i < 200; ++i) {
    pool.start();
    pool.addTask([&] { ++ran; });
    if (i % 2) pool.addTask([&] { ++ran; }, ThreadPool::kFrontPriority);
    pool.stop();
    // No worker of one round may be left over when the next start makes new ones.
    ASSERT_EQ(pool.workerRecordCount(), 0u) << i;
    ASSERT_EQ(pool.workerCount(), 0) << i;
  }
  // 200 tasks plus one more in each of the 100 odd rounds make 300 at most; stop may drop those
  // that had not begun.
  EXPECT_LE(ran.load(), 300);
}

// A lowered maximum holds for the workers made after it, and the pool knows its own workers:
// another pool's worker and the test's thread are not among them.
TEST(ThreadPoolTest, ALoweredMaximumHoldsAndThePoolKnowsItsWorkers) {
  HangGuard guard("maximum and workers", 60s);
  ThreadPool pool(0, 8, 1000, true);
  ThreadPool other(0, 1, 1000, true);
  // Lowered before the first task, while the minimum of 0 means that no worker exists yet.
  pool.setMaxThreads(1);
  EXPECT_EQ(pool.maxThreads(), 1u);
  EXPECT_FALSE(pool.isWorkerThread());
  Concurrency concurrency;
  std::mutex mutex;
  std::set<std::thread::id> threads;
  std::atomic<int> mine{0}, ran{0};
  Gate release;
  constexpr int kTasks = 20;
  for (int i = 0; i < kTasks; ++i)
    pool.addTask([&] {
      concurrency.enter();
      EXPECT_TRUE(release.pass());
      if (pool.isWorkerThread()) ++mine;
      {
        std::lock_guard lock(mutex);
        threads.insert(std::this_thread::get_id());
      }
      concurrency.leave();
      ++ran;
    });
  ASSERT_TRUE(waitFor([&] { return pool.workerIds().size() == 1; }));
  // Starts as true, so that false later can only come from the other pool's task.
  std::atomic<bool> otherIsMine{true};
  Gate otherRan;
  other.addTask([&] {
    otherIsMine = pool.isWorkerThread();
    otherRan.open();
  });
  ASSERT_TRUE(otherRan.pass());
  EXPECT_FALSE(otherIsMine.load());
  release.open();
  ASSERT_TRUE(waitFor([&] { return ran.load() == kTasks; }));
  EXPECT_EQ(concurrency.peak(), 1);
  EXPECT_EQ(mine.load(), kTasks);
  // The worker is idle by now but still counted, since its time-out is a full second.
  EXPECT_EQ(pool.workerCount(), 1);
  std::lock_guard lock(mutex);
  ASSERT_EQ(threads.size(), 1u);
  // With a single id the order of the set cannot matter in this comparison.
  EXPECT_EQ(pool.workerIds(), std::vector<std::thread::id>(threads.begin(), threads.end()));
}

}  // namespace
