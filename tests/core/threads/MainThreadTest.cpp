/*
 * Checks how closures reach the GUI thread, which here is the thread that runs the tests.
 * Typically a worker hands closures to the one MainThread object, the test waits for the worker,
 * and pumpUntil then runs the event loop so that the queued closures get their turn. Since joining
 * a thread runs no events, the tests decide when delivery can begin. Results that only closures
 * touch are plain variables, as those closures run on the GUI thread alone. The whole suite shares
 * one QCoreApplication, which must exist before MainThread is used.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QThread>
#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "HangGuard.h"
#include "TestSupport.h"
#include "core/threads/MainThread.h"
#include "core/threads/MessageThread.h"

namespace {

using namespace std::chrono_literals;
using testsupport::HangGuard;

class MainThreadTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // QCoreApplication keeps referring to argc and argv for as long as it lives, so they need
    // static storage.
    static int argc = 1;
    static char name[] = "test_core_mainthread";
    static char* argv[] = {name, nullptr};
    app_ = new QCoreApplication(argc, argv);
  }
  static void TearDownTestSuite() {
    delete app_;
    app_ = nullptr;
  }

  static bool onGuiThread() { return QThread::currentThread() == QCoreApplication::instance()->thread(); }

  // Runs the GUI thread's event loop until the condition holds or the time is up.
  static bool pumpUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit = 5s) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
      // The last look at the condition counts a closure that ran in the final round of events just
      // as the time ran out.
      if (std::chrono::steady_clock::now() >= deadline) return condition();
      QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
  }

  static QCoreApplication* app_;
};

QCoreApplication* MainThreadTest::app_ = nullptr;

TEST_F(MainThreadTest, OneInstanceEvenWhenAskedFromManyThreads) {
  HangGuard guard("instance");
  std::vector<zyr::MainThread*> seen(8, nullptr);
  std::vector<std::thread> threads;
  // Each thread writes its own slot of a vector that no longer grows, so no lock is needed.
  for (int i = 0; i < 8; ++i) threads.emplace_back([&, i] { seen[i] = zyr::MainThread::instance(); });
  for (auto& thread : threads) thread.join();
  for (auto* object : seen) EXPECT_EQ(object, zyr::MainThread::instance());
  // Queued closures run in the thread the object belongs to, so it must be the GUI thread
  // whichever thread asks first.
  EXPECT_EQ(zyr::MainThread::instance()->thread(), app_->thread());
  EXPECT_TRUE(zyr::MainThread::instance()->inherits("zyr::MainThread"));
  // Qt gives id 0 for a type name it does not know.
  EXPECT_NE(QMetaType::fromName("Closure").id(), 0);
}

TEST_F(MainThreadTest, FromAWorkerTheClosureRunsLaterOnTheGuiThread) {
  HangGuard guard("worker delivery");
  std::atomic<bool> handedOver{false};
  // -1 means not run yet, 0 run on a wrong thread, 1 run on the GUI thread.
  std::atomic<int> ranOnGui{-1};
  std::atomic<bool> ranAfterReturn{false};
  std::thread worker([&] {
    zyr::MainThread::instance()->doClosureTask([&] {
      ranOnGui = onGuiThread() ? 1 : 0;
      ranAfterReturn = handedOver.load();
    });
    handedOver = true;
  });
  // The join returns only if doClosureTask does not wait for its closure, as no events are handled
  // here.
  worker.join();
  EXPECT_EQ(ranOnGui.load(), -1);  // not before the GUI thread's event loop runs
  ASSERT_TRUE(pumpUntil([&] { return ranOnGui.load() != -1; }));
  EXPECT_EQ(ranOnGui.load(), 1);
  EXPECT_TRUE(ranAfterReturn);
}

TEST_F(MainThreadTest, OnTheGuiThreadTheClosureRunsAtOnceAndEmptyIsIgnored) {
  bool ran = false;
  zyr::MainThread::instance()->doClosureTask([&] { ran = true; });
  EXPECT_TRUE(ran);
  zyr::MainThread::instance()->doClosureTask(Closure());
  zyr::MainThread::instance()->postClosureTask(Closure());
  QCoreApplication::processEvents();
}

// Order is promised for each worker's own closures, not between workers. The start value -1 makes
// i = 0 the expected first one.
TEST_F(MainThreadTest, ClosuresFromWorkersRunInPostingOrder) {
  HangGuard guard("delivery order");
  constexpr int kWorkers = 3, kEach = 500;
  std::vector<int> last(kWorkers, -1);  // GUI thread only
  int outOfOrder = 0, delivered = 0, offGui = 0;
  std::vector<std::thread> workers;
  for (int w = 0; w < kWorkers; ++w)
    workers.emplace_back([&, w] {
      for (int i = 0; i < kEach; ++i)
        zyr::MainThread::instance()->doClosureTask([&, w, i] {
          if (!onGuiThread()) ++offGui;
          if (last[w] != i - 1) ++outOfOrder;
          last[w] = i;
          ++delivered;
        });
    });
  for (auto& worker : workers) worker.join();
  ASSERT_TRUE(pumpUntil([&] { return delivered == kWorkers * kEach; }));
  EXPECT_EQ(outOfOrder, 0);
  EXPECT_EQ(offGui, 0);
}

TEST_F(MainThreadTest, AQueuedPostFromTheGuiThreadRunsAfterTheCurrentClosure) {
  HangGuard guard("queued from the GUI thread");
  std::vector<std::string> steps;
  zyr::MainThread* main = zyr::MainThread::instance();
  std::thread worker([&] {
    main->doClosureTask([&] {
      steps.push_back("outer begins");
      main->postClosureTask([&] { steps.push_back("posted"); });
      main->doClosureTask([&] { steps.push_back("direct"); });
      steps.push_back("outer ends");
    });
    main->doClosureTask([&] { steps.push_back("second from worker"); });
  });
  // Both worker closures are queued before the first runs, so "posted", queued from inside the
  // first, comes behind "second from worker". "direct" runs on the spot, in the middle of the
  // outer closure.
  worker.join();
  ASSERT_TRUE(pumpUntil([&] { return steps.size() == 5; }));
  EXPECT_EQ(steps, (std::vector<std::string>{"outer begins", "direct", "outer ends", "second from worker", "posted"}));
}

TEST_F(MainThreadTest, AClosureForAReceiverGoneBeforeItsTurnIsDropped) {
  HangGuard guard("receiver gone");
  auto kept = std::make_unique<QObject>();
  auto gone = std::make_unique<QObject>();
  std::vector<std::string> ran;  // GUI thread only
  zyr::MainThread* main = zyr::MainThread::instance();
  std::thread worker([&] {
    main->doClosureTask(gone.get(), [&] { ran.push_back("gone, queued"); });
    main->doClosureTask(kept.get(), [&] { ran.push_back("kept, queued"); });
  });
  worker.join();
  main->postClosureTask(gone.get(), [&] { ran.push_back("gone, posted"); });
  main->postClosureTask(kept.get(), [&] { ran.push_back("kept, posted"); });
  // The receiver still lives and this is the GUI thread, so the closure runs immediately and comes
  // first in the list.
  main->doClosureTask(gone.get(), [&] { ran.push_back("at once"); });
  // Destroying the receiver before any event is handled must cancel its queued and its posted
  // closure.
  gone.reset();
  ASSERT_TRUE(pumpUntil([&] { return ran.size() == 3; }));
  // One more round gives a closure that should have been dropped the chance to show up.
  QCoreApplication::processEvents();
  EXPECT_EQ(ran, (std::vector<std::string>{"at once", "kept, queued", "kept, posted"}));
}

// What a worker wrote before it handed a closure over is the closure's to read, without a lock:
// under ThreadSanitizer this is a race unless the hand-over is seen as one.
TEST_F(MainThreadTest, TheClosureSeesWhatTheWorkerWroteBeforeHandingItOver) {
  HangGuard guard("hand-over");
  constexpr int kRounds = 200;
  std::vector<std::unique_ptr<std::vector<int>>> records;  // each written by the worker only before it posts
  records.reserve(kRounds);
  for (int i = 0; i < kRounds; ++i) records.push_back(std::make_unique<std::vector<int>>());
  long seen = 0;  // GUI thread only
  int done = 0;
  std::thread worker([&] {
    for (int i = 0; i < kRounds; ++i) {
      std::vector<int>& record = *records[static_cast<std::size_t>(i)];
      record.assign(16, i);
      // The reference stays good because the record is owned by a unique_ptr in a vector that does
      // not change any more. The worker does not touch a record again after posting it.
      zyr::MainThread::instance()->doClosureTask([&record, &seen, &done] {
        for (int value : record) seen += value;
        record.clear();
        ++done;
      });
    }
  });
  // The GUI thread runs the closures while the worker still posts: nothing but the hand-over
  // itself orders the two (a join would).
  const bool allRan = pumpUntil([&] { return done == kRounds; });
  // The join comes before the assertion: leaving the test with a joinable std::thread would
  // terminate the program.
  worker.join();
  ASSERT_TRUE(allRan);
  // Each round adds 16 times its number: 16 * (0 + ... + 199) = 16 * 19900 = 318400.
  EXPECT_EQ(seen, 16L * kRounds * (kRounds - 1) / 2);
}

// A result handler in the re-post form every GUI-side method uses when a worker may call it.
class StatusView {
 public:
  void setStatus(const std::string& mac, std::shared_ptr<int> code) {
    if (QThread::currentThread() != QCoreApplication::instance()->thread()) {
      // The copies of mac and code keep both alive until the closure runs, but this is a bare
      // pointer, so the view must outlive it. The second call is on the GUI thread and falls
      // through to the code below, so nothing is posted twice.
      zyr::MainThread::instance()->doClosureTask([this, mac, code] { setStatus(mac, code); });
      return;
    }
    shown.push_back(mac + ":" + std::to_string(*code));
  }
  std::vector<std::string> shown;
};

TEST_F(MainThreadTest, RepostPatternKeepsTheArgumentsAsHandedOver) {
  HangGuard guard("re-post");
  StatusView view;
  zyr::MessageThread worker;
  std::atomic<bool> posted{false};
  ASSERT_TRUE(worker.postTask(
      [&] {
        std::string mac = "00:11:22:33:44:55";
        auto code = std::make_shared<int>(200);
        view.setStatus(mac, code);
        mac.assign("changed afterwards");
        *code = 500;  // the shared record changes; the copy of the text does not
        std::string gone = "AA:BB:CC:DD:EE:FF";
        view.setStatus(gone, std::make_shared<int>(401));
        gone.clear();
        posted = true;
      },
      true));
  // Pumping starts only after posted is set, so the change to 500 is surely made before the
  // closure reads it.
  ASSERT_TRUE(testsupport::waitFor([&] { return posted.load(); }));
  ASSERT_TRUE(pumpUntil([&] { return view.shown.size() == 2; }));
  EXPECT_EQ(view.shown, (std::vector<std::string>{"00:11:22:33:44:55:500", "AA:BB:CC:DD:EE:FF:401"}));
}

}  // namespace
