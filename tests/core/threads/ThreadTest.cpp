#include <gtest/gtest.h>
#include <sys/types.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "Gate.h"
#include "HangGuard.h"
#include "TestSupport.h"
#include "core/sync/Event.h"
#include "core/sync/WaitResult.h"
#include "core/threads/MessageThread.h"
#include "core/threads/Thread.h"
#include "core/threads/TimedThread.h"

namespace {

using namespace std::chrono_literals;
using testsupport::Gate;
using testsupport::HangGuard;
using testsupport::waitFor;

TEST(ThreadTest, RunsItsTaskOnItsOwnThread) {
  HangGuard guard("plain thread");
  std::atomic<bool> ran{false};
  std::thread::id ranOn;
  zyr::Thread thread([&] {
    ranOn = std::this_thread::get_id();
    ran = true;
  });
  EXPECT_EQ(thread.threadId(), std::thread::id());
  ASSERT_TRUE(thread.start(500));
  const std::thread::id id = thread.threadId();
  EXPECT_NE(id, std::thread::id());
  EXPECT_TRUE(thread.join(0));  // 0 waits without limit
  EXPECT_TRUE(ran);
  EXPECT_EQ(ranOn, id);
  EXPECT_FALSE(thread.isRunning());
  EXPECT_EQ(thread.threadId(), std::thread::id());
}

TEST(ThreadTest, StartRefusesARunningOrUnjoinedThread) {
  HangGuard guard("start refusals");
  Gate gate;
  std::atomic<int> runs{0};
  zyr::Thread thread([&] {
    ++runs;
    gate.pass();
  });
  ASSERT_TRUE(thread.start(500));
  EXPECT_TRUE(thread.isRunning());
  EXPECT_FALSE(thread.start(0));
  EXPECT_FALSE(thread.join(20));  // times out, nothing changes
  EXPECT_TRUE(thread.isRunning());
  gate.open();
  ASSERT_TRUE(waitFor([&] { return !thread.isRunning(); }));
  EXPECT_FALSE(thread.start(0));  // ended but not joined
  EXPECT_TRUE(thread.join(-1));
  EXPECT_TRUE(thread.start(500));  // idle again
  EXPECT_TRUE(thread.join(-1));
  EXPECT_EQ(runs.load(), 2);
}

// A thread whose readiness the test controls.
class SlowStartThread : public zyr::Thread {
 public:
  ~SlowStartThread() override { stop(false); }
  Gate ready;
  std::atomic<bool> stopOnStart{false};

 protected:
  void run() override {
    if (stopOnStart) requestStop();
    ready.pass();
    signalStarted();
    while (!isStopRequested()) std::this_thread::sleep_for(1ms);
  }
};

TEST(ThreadTest, StartWaitsForReadinessOrItsLimit) {
  HangGuard guard("start waits");
  SlowStartThread neverReady;
  // Readiness never comes within the limit: start returns after it, still true.
  EXPECT_TRUE(neverReady.start(30));
  neverReady.ready.open();
  EXPECT_TRUE(neverReady.stop(false));

  SlowStartThread immediate;
  EXPECT_TRUE(immediate.start(0));  // returns without waiting for readiness
  immediate.ready.open();
  EXPECT_TRUE(immediate.stop(false));

  SlowStartThread stopped;
  stopped.stopOnStart = true;
  EXPECT_FALSE(stopped.start(5000));  // a stop requested meanwhile
  stopped.ready.open();
  EXPECT_TRUE(stopped.join(-1));
}

TEST(ThreadTest, StopOfANeverStartedThreadDoesNothing) {
  zyr::Thread thread([] {});
  EXPECT_TRUE(thread.stop(false));
  EXPECT_TRUE(thread.stop(true));
  EXPECT_TRUE(thread.join(10));
}

TEST(ThreadTest, ForcedStopOfAStuckThreadReportsInsteadOfKilling) {
  HangGuard guard("forced stop");
  Gate gate;
  zyr::Thread thread([&] { gate.pass(); });  // ignores stop requests
  thread.setForceStopWaitMs(20);
  ASSERT_TRUE(thread.start(500));
  EXPECT_FALSE(thread.stop(true));
  EXPECT_TRUE(thread.isRunning());
  EXPECT_TRUE(thread.isStopRequested());
  gate.open();
  EXPECT_TRUE(thread.stop(true));  // ends within the wait now
  EXPECT_FALSE(thread.isRunning());
}

TEST(ThreadTest, AThreadCannotJoinItself) {
  HangGuard guard("self join");
  zyr::Thread* self = nullptr;
  std::atomic<int> results{-1};
  zyr::Thread thread([&] { results = (self->join(0) ? 1 : 0) + (self->stop(false) ? 10 : 0); });
  self = &thread;
  ASSERT_TRUE(thread.start(0));  // the task's own stop request would make a waiting start false
  EXPECT_TRUE(thread.join(-1));
  EXPECT_EQ(results.load(), 0);
}

TEST(ThreadTest, AJoinThatTimesOutReturnsFalse) {
  HangGuard guard("failed join");
  Gate gate;
  zyr::Thread thread([&] { gate.pass(); });
  ASSERT_TRUE(thread.start(500));
  EXPECT_FALSE(thread.join(20));
  EXPECT_TRUE(thread.isRunning());
  EXPECT_NE(thread.threadId(), std::thread::id());  // still held, to be joined later
  gate.open();
  EXPECT_TRUE(thread.join(-1));
}

TEST(ThreadTest, ConcurrentJoinsAllReturnOnce) {
  HangGuard guard("concurrent joins");
  Gate gate;
  zyr::Thread thread([&] { gate.pass(); });
  ASSERT_TRUE(thread.start(500));
  std::atomic<int> joined{0};
  std::vector<std::thread> joiners;
  for (int i = 0; i < 4; ++i)
    joiners.emplace_back([&] {
      if (thread.join(-1)) ++joined;
    });
  gate.open();
  for (auto& joiner : joiners) joiner.join();
  EXPECT_EQ(joined.load(), 4);
}

TEST(MessageThreadTest, TasksRunInPostingOrderOnTheThread) {
  HangGuard guard("message order");
  zyr::MessageThread worker;
  ASSERT_TRUE(worker.start(500));
  const std::thread::id id = worker.threadId();
  std::mutex mutex;
  std::vector<int> order;
  std::atomic<bool> otherThread{false};
  for (int i = 0; i < 500; ++i) {
    ASSERT_TRUE(worker.postTask(
        [&, i] {
          if (std::this_thread::get_id() != id) otherThread = true;
          std::lock_guard lock(mutex);
          order.push_back(i);
        },
        false));
  }
  ASSERT_TRUE(waitFor([&] {
    std::lock_guard lock(mutex);
    return order.size() == 500;
  }));
  EXPECT_FALSE(otherThread);
  for (int i = 0; i < 500; ++i) ASSERT_EQ(order[i], i);
  EXPECT_TRUE(worker.stop(false));
}

TEST(MessageThreadTest, TasksFromSeveralThreadsKeepEachPostersOrder) {
  HangGuard guard("posters");
  zyr::MessageThread worker;
  ASSERT_TRUE(worker.start(500));
  constexpr int kPosters = 4, kEach = 1000;
  std::vector<int> last(kPosters, -1);  // touched on the worker thread only
  std::atomic<int> outOfOrder{0}, done{0};
  std::vector<std::thread> posters;
  for (int p = 0; p < kPosters; ++p)
    posters.emplace_back([&, p] {
      for (int i = 0; i < kEach; ++i)
        worker.postTask(
            [&, p, i] {
              if (last[p] != i - 1) ++outOfOrder;
              last[p] = i;
              ++done;
            },
            false);
    });
  for (auto& poster : posters) poster.join();
  ASSERT_TRUE(waitFor([&] { return done.load() == kPosters * kEach; }));
  EXPECT_EQ(outOfOrder.load(), 0);
}

TEST(MessageThreadTest, HandlersGetTheirMessagesAndTheTableKeepsTheFirst) {
  HangGuard guard("handlers");
  zyr::MessageThread worker;
  std::atomic<long long> sum{0};
  std::atomic<int> second{0};
  worker.addHandler(2000, [&](zyr::WParam w, zyr::LParam l) { sum += static_cast<long long>(w) * 1000 + l; });
  worker.addHandler(2000, [&](zyr::WParam, zyr::LParam) { ++second; });
  EXPECT_FALSE(worker.post(2000, 1, 2));  // not running
  ASSERT_TRUE(worker.start(500));
  EXPECT_TRUE(worker.post(2000, 3, -4));
  EXPECT_TRUE(worker.post(2001, 5, 6));  // no handler: dropped
  EXPECT_FALSE(worker.post(zyr::MessageThread::kTaskMessage, 0, 0));
  Gate flushed;
  ASSERT_TRUE(worker.postTask([&] { flushed.open(); }, false));
  ASSERT_TRUE(flushed.pass());
  EXPECT_EQ(sum.load(), 3000 - 4);
  EXPECT_EQ(second.load(), 0);

  worker.removeHandler(2000);
  EXPECT_TRUE(worker.post(2000, 1, 1));
  Gate flushedAgain;
  ASSERT_TRUE(worker.postTask([&] { flushedAgain.open(); }, false));
  ASSERT_TRUE(flushedAgain.pass());
  EXPECT_EQ(sum.load(), 3000 - 4);
}

TEST(MessageThreadTest, ThrowingTaskOrHandlerDoesNotEndTheLoop) {
  HangGuard guard("throwing task");
  zyr::MessageThread worker;
  worker.addHandler(3000, [](zyr::WParam, zyr::LParam) { throw std::runtime_error("handler"); });
  ASSERT_TRUE(worker.postTask([] { throw std::runtime_error("task"); }, true));
  ASSERT_TRUE(worker.post(3000, 0, 0));
  ASSERT_TRUE(worker.postTask([] { throw 7; }, true));
  Gate next;
  ASSERT_TRUE(worker.postTask([&] { next.open(); }, true));
  EXPECT_TRUE(next.pass());
  EXPECT_TRUE(worker.isRunning());
}

TEST(MessageThreadTest, PostTaskStartsOnDemandOrDropsItsCopy) {
  HangGuard guard("auto start");
  zyr::MessageThread worker;
  auto payload = std::make_shared<int>(1);
  std::weak_ptr<int> watched = payload;
  EXPECT_FALSE(worker.postTask([payload] {}, false));
  payload.reset();
  EXPECT_TRUE(watched.expired());  // the refused copy is gone

  Gate ran;
  EXPECT_TRUE(worker.postTask([&] { ran.open(); }, true));
  EXPECT_TRUE(worker.isRunning());
  EXPECT_TRUE(ran.pass());
}

TEST(MessageThreadTest, FirstTasksPostedAtOnceFromManyThreadsAllRun) {
  // Several posters that find the thread stopped race to start it; none may lose its task.
  HangGuard guard("racing auto start");
  constexpr int kRounds = 50;
  constexpr int kPosters = 6;
  for (int round = 0; round < kRounds; ++round) {
    zyr::MessageThread worker;
    std::atomic<int> ran{0};
    std::atomic<int> accepted{0};
    std::atomic<bool> go{false};
    std::vector<std::thread> posters;
    for (int p = 0; p < kPosters; ++p)
      posters.emplace_back([&] {
        while (!go.load()) std::this_thread::yield();
        if (worker.postTask([&ran] { ++ran; }, true)) ++accepted;
      });
    go = true;
    for (auto& t : posters) t.join();
    ASSERT_EQ(accepted.load(), kPosters) << "round " << round;
    ASSERT_TRUE(testsupport::waitFor([&] { return ran.load() == kPosters; })) << "round " << round;
  }
}

TEST(MessageThreadTest, QuitMessageEndsTheLoop) {
  HangGuard guard("quit message");
  zyr::MessageThread worker;
  ASSERT_TRUE(worker.start(500));
  ASSERT_TRUE(worker.post(zyr::MessageThread::kQuitMessage, 0, 0));
  ASSERT_TRUE(waitFor([&] { return !worker.isRunning(); }));
  EXPECT_FALSE(worker.postTask([] {}, false));
  // Ended but not joined: nothing can start it, so a poster that may start it has nothing to
  // wait for.
  const auto before = std::chrono::steady_clock::now();
  EXPECT_FALSE(worker.postTask([] {}, true));
  EXPECT_LT(std::chrono::steady_clock::now() - before,
            std::chrono::milliseconds(zyr::MessageThread::kAutoStartWaitMs / 2));
  EXPECT_TRUE(worker.join(-1));
  EXPECT_TRUE(worker.start(500));  // can be started again
  Gate ran;
  EXPECT_TRUE(worker.postTask([&] { ran.open(); }, true));
  EXPECT_TRUE(ran.pass());
}

TEST(MessageThreadTest, StopDropsAndDestroysQueuedTasks) {
  HangGuard guard("queued tasks on stop");
  zyr::MessageThread worker;
  ASSERT_TRUE(worker.start(500));
  Gate entered, release;
  ASSERT_TRUE(worker.postTask(
      [&] {
        entered.open();
        release.pass();
      },
      false));
  ASSERT_TRUE(entered.pass());
  std::atomic<int> ran{0};
  auto payload = std::make_shared<int>(0);
  std::weak_ptr<int> watched = payload;
  for (int i = 0; i < 100; ++i) ASSERT_TRUE(worker.postTask([payload, &ran] { ++ran; }, false));
  payload.reset();
  worker.requestStop();
  release.open();
  EXPECT_TRUE(worker.join(-1));
  EXPECT_EQ(ran.load(), 0);
  EXPECT_TRUE(watched.expired());
}

TEST(MessageThreadTest, DestructionReleasesQueuedTasks) {
  HangGuard guard("destruction");
  auto payload = std::make_shared<int>(0);
  std::weak_ptr<int> watched = payload;
  Gate release;
  std::thread opener;
  {
    zyr::MessageThread worker;
    ASSERT_TRUE(worker.postTask([&] { release.pass(); }, true));
    for (int i = 0; i < 10; ++i) ASSERT_TRUE(worker.postTask([payload] {}, false));
    payload.reset();
    opener = std::thread([&] {
      std::this_thread::sleep_for(10ms);
      release.open();
    });
  }  // waits for the running task, which the opener releases
  opener.join();
  EXPECT_TRUE(watched.expired());
}

TEST(MessageThreadTest, StopRightAfterStartNeverBlocks) {
  HangGuard guard("start/stop stress", 60s);
  zyr::MessageThread worker;
  for (int i = 0; i < 300; ++i) {
    ASSERT_TRUE(worker.start(i % 3 == 0 ? 500 : 0)) << i;
    if (i % 2) worker.postTask([] {}, false);
    switch (i % 3) {
      case 0:
        ASSERT_TRUE(worker.stop(false)) << i;
        break;
      case 1:
        worker.requestStop();
        ASSERT_TRUE(worker.join(-1)) << i;
        break;
      default:
        ASSERT_TRUE(worker.stop(true)) << i;  // ends well within the wait
        break;
    }
    ASSERT_FALSE(worker.isRunning());
  }
}

TEST(MessageThreadTest, StartStopFromManyThreadsAtOnce) {
  HangGuard guard("concurrent start/stop", 60s);
  zyr::MessageThread worker;
  std::atomic<bool> quit{false};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&, t] {
      for (int i = 0; i < 200 && !quit; ++i) {
        switch ((i + t) % 4) {
          case 0:
            worker.start(0);
            break;
          case 1:
            worker.postTask([] {}, true);
            break;
          case 2:
            worker.stop(false);
            break;
          default:
            worker.requestStop();
            break;
        }
      }
    });
  for (auto& thread : threads) thread.join();
  EXPECT_TRUE(worker.stop(false));
  EXPECT_FALSE(worker.isRunning());
}

TEST(TimedThreadTest, RunsPeriodicallyUntilStopped) {
  HangGuard guard("periodic");
  std::atomic<int> runs{0};
  zyr::TimedThread timer(
      5, [&] { ++runs; }, 0, true);
  ASSERT_TRUE(waitFor([&] { return runs.load() >= 3; }));
  EXPECT_TRUE(timer.stop(false));
  const int seen = runs.load();
  std::this_thread::sleep_for(20ms);
  EXPECT_EQ(runs.load(), seen);
}

TEST(TimedThreadTest, StopCutsLongDelaysAndIntervalsShort) {
  HangGuard guard("long waits", 10s);
  std::atomic<int> runs{0};
  zyr::TimedThread delayed(
      60000, [&] { ++runs; }, 60000, true);
  zyr::TimedThread waiting(
      60000, [&] { ++runs; }, 0, true);
  ASSERT_TRUE(waitFor([&] { return runs.load() == 1; }));
  EXPECT_TRUE(delayed.stop(false));
  EXPECT_TRUE(waiting.stop(false));
  EXPECT_EQ(runs.load(), 1);  // the delayed one never ran
}

TEST(TimedThreadTest, ZeroIntervalRunsBackToBackNegativeRunsOnce) {
  HangGuard guard("interval kinds");
  std::atomic<int> busy{0}, once{0};
  zyr::TimedThread backToBack(
      0, [&] { ++busy; }, 0, true);
  zyr::TimedThread single(
      -1, [&] { ++once; }, 0, true);
  ASSERT_TRUE(waitFor([&] { return busy.load() > 100 && once.load() == 1; }));
  std::this_thread::sleep_for(20ms);
  EXPECT_EQ(once.load(), 1);
  EXPECT_TRUE(single.isRunning());  // waits for the stop
  EXPECT_TRUE(single.stop(false));
  EXPECT_TRUE(backToBack.stop(false));
}

TEST(TimedThreadTest, ThrowingTaskKeepsTheTimerGoing) {
  HangGuard guard("throwing timer");
  std::atomic<int> runs{0};
  zyr::TimedThread timer(
      1,
      [&] {
        ++runs;
        throw std::runtime_error("tick");
      },
      0, false);
  ASSERT_TRUE(timer.start(500));
  EXPECT_TRUE(waitFor([&] { return runs.load() >= 3; }));
}

TEST(TimedThreadTest, StartStopStress) {
  HangGuard guard("timer start/stop stress", 60s);
  std::atomic<int> runs{0};
  zyr::TimedThread timer(
      1000, [&] { ++runs; }, 1000, false);
  for (int i = 0; i < 300; ++i) {
    ASSERT_TRUE(timer.start(i % 2 ? 0 : 500)) << i;
    ASSERT_TRUE(timer.stop(false)) << i;
  }
  EXPECT_EQ(runs.load(), 0);
}

// Each kind of thread object, started with work that destroys the object from its own thread.
struct SelfDestroyRow {
  const char* kind;
  std::function<void(std::unique_ptr<zyr::Thread>& holder, const Closure& work)> startWith;
};

class SelfDestroyTest : public ::testing::TestWithParam<SelfDestroyRow> {};

TEST_P(SelfDestroyTest, WorkMayDestroyItsOwnThreadObject) {
  HangGuard guard("destroyed by its own work");
  std::unique_ptr<zyr::Thread> holder;
  Gate started;
  zyr::Event destroyed{true, false};
  std::atomic<pid_t> tid{0};
  GetParam().startWith(holder, [&] {
    // Not before the starter is done with the object.
    started.pass();
    tid = gettid();
    holder.reset();
    destroyed.set();
  });
  started.open();
  ASSERT_EQ(destroyed.wait(10000), zyr::kWaitSignalled);
  // The detached thread goes on to its end: wait until the system has it gone, so that
  // whatever it touched after the work has been touched.
  const std::string task = "/proc/self/task/" + std::to_string(tid.load());
  EXPECT_TRUE(waitFor([&] { return !std::filesystem::exists(task); })) << GetParam().kind;
  EXPECT_EQ(holder, nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, SelfDestroyTest,
    ::testing::Values(SelfDestroyRow{"Thread",
                                     [](std::unique_ptr<zyr::Thread>& holder, const Closure& work) {
                                       holder = std::make_unique<zyr::Thread>(work);
                                       ASSERT_TRUE(holder->start(0));
                                     }},
                      SelfDestroyRow{"MessageThread",
                                     [](std::unique_ptr<zyr::Thread>& holder, const Closure& work) {
                                       auto worker = std::make_unique<zyr::MessageThread>();
                                       zyr::MessageThread* raw = worker.get();
                                       holder = std::move(worker);
                                       ASSERT_TRUE(raw->start(500));
                                       ASSERT_TRUE(raw->postTask(work, false));
                                       raw->postTask([] {}, false);  // still queued when the object goes
                                     }},
                      SelfDestroyRow{"TimedThread",
                                     [](std::unique_ptr<zyr::Thread>& holder, const Closure& work) {
                                       holder = std::make_unique<zyr::TimedThread>(1, work, 0, false);
                                       ASSERT_TRUE(holder->start(0));
                                     }}),
    [](const ::testing::TestParamInfo<SelfDestroyRow>& row) { return std::string(row.param.kind); });

}  // namespace
