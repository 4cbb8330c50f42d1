#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Gate.h"
#include "HangGuard.h"
#include "TestSupport.h"
#include "device/manager/DeviceRequestPool.h"

namespace {

using namespace std::chrono_literals;
using testsupport::Gate;
using testsupport::HangGuard;
using testsupport::waitFor;
using zyr::DeviceRequestPool;

// What the requests saw, in the order they ran.
class Log {
 public:
  void add(const std::string& entry) {
    std::lock_guard lock(mutex_);
    entries_.push_back(entry);
  }
  std::vector<std::string> entries() const {
    std::lock_guard lock(mutex_);
    return entries_;
  }
  std::size_t size() const {
    std::lock_guard lock(mutex_);
    return entries_.size();
  }

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> entries_;
};

DeviceRequestPool::Work record(Log& log, const std::string& entry) {
  return [&log, entry](const std::atomic<bool>&) { log.add(entry); };
}

std::function<void()> recordCancel(Log& log, const std::string& entry) {
  return [&log, entry] { log.add(entry + " cancelled"); };
}

// A first request that holds its worker until the test releases it.
class HeldFirstRequest : public ::testing::Test {
 protected:
  // Posts it and waits until it runs.
  void postHeld(DeviceRequestPool& pool, const std::string& key, const std::string& entry) {
    ASSERT_TRUE(pool.post(
        key,
        [this, entry](const std::atomic<bool>&) {
          started_.open();
          EXPECT_TRUE(release_.pass());
          log_.add(entry);
        },
        nullptr));
    ASSERT_TRUE(started_.pass());
  }

  Log log_;
  Gate started_, release_;
};

// With one worker the oldest request that may start goes first, across keys: a key whose request
// has just ended does not lose its place to keys that were posted after its next request.
TEST_F(HeldFirstRequest, OneWorkerRunsRequestsInPostingOrderAcrossKeys) {
  HangGuard guard("posting order");
  DeviceRequestPool pool(1);
  postHeld(pool, "A", "a1");
  Log& log = log_;
  for (const auto& [key, entry] : std::vector<std::pair<std::string, std::string>>{
           {"A", "a2"}, {"B", "b3"}, {"C", "c4"}, {"A", "a5"}, {"B", "b6"}})
    ASSERT_TRUE(pool.post(key, record(log, entry), nullptr));
  EXPECT_EQ(pool.queuedCount(), 5u);
  release_.open();
  ASSERT_TRUE(waitFor([&] { return log.size() == 6; }));
  EXPECT_EQ(log.entries(), (std::vector<std::string>{"a1", "a2", "b3", "c4", "a5", "b6"}));
  EXPECT_EQ(pool.workerCount(), 1u);
  pool.close();
}

// A key's next request, posted while the one before runs, waits for it even with a worker free:
// the free worker takes the younger request of another key first.
TEST_F(HeldFirstRequest, AKeysNextRequestWaitsForTheOneUnderWay) {
  HangGuard guard("one at a time per key");
  DeviceRequestPool pool(2);
  postHeld(pool, "A", "a1");
  Log& log = log_;
  ASSERT_TRUE(pool.post("A", record(log, "a2"), nullptr));
  ASSERT_TRUE(pool.post(
      "B",
      [&](const std::atomic<bool>&) {
        log.add("b1");
        release_.open();
      },
      nullptr));
  ASSERT_TRUE(waitFor([&] { return log.size() == 3; }));
  EXPECT_EQ(log.entries(), (std::vector<std::string>{"b1", "a1", "a2"}));
  pool.close();
}

// Many keys on a few workers: a key's requests never overlap and keep their order, the workers
// stay within their bound, and every request runs once.
TEST(DeviceRequestPoolTest, KeysKeepTheirOrderAndTheWorkersTheirBound) {
  HangGuard guard("order per key", 60s);
  constexpr unsigned kWorkers = 4;
  constexpr int kKeys = 12;
  constexpr int kPerKey = 60;
  DeviceRequestPool pool(kWorkers);
  std::mutex mutex;
  std::map<int, std::vector<int>> seen;  // by key, the request numbers in the order they ran
  std::vector<std::atomic<bool>> busy(kKeys);
  std::atomic<int> running{0}, peak{0}, overlaps{0}, done{0};
  for (int n = 0; n < kPerKey; ++n) {
    for (int key = 0; key < kKeys; ++key) {
      ASSERT_TRUE(pool.post(
          "key" + std::to_string(key),
          [&, key, n](const std::atomic<bool>&) {
            if (busy[static_cast<std::size_t>(key)].exchange(true)) ++overlaps;
            const int now = ++running;
            int high = peak.load();
            while (now > high && !peak.compare_exchange_weak(high, now)) {
            }
            std::this_thread::yield();
            {
              std::lock_guard lock(mutex);
              seen[key].push_back(n);
            }
            --running;
            busy[static_cast<std::size_t>(key)] = false;
            ++done;
          },
          nullptr));
    }
  }
  ASSERT_TRUE(waitFor([&] { return done.load() == kKeys * kPerKey; }, 30s));
  EXPECT_EQ(overlaps.load(), 0);
  EXPECT_LE(peak.load(), static_cast<int>(kWorkers));
  EXPECT_LE(pool.workerCount(), kWorkers);
  std::lock_guard lock(mutex);
  for (int key = 0; key < kKeys; ++key) {
    SCOPED_TRACE(key);
    ASSERT_EQ(seen[key].size(), static_cast<std::size_t>(kPerKey));
    for (int n = 0; n < kPerKey; ++n) EXPECT_EQ(seen[key][static_cast<std::size_t>(n)], n);
  }
}

// Cancelling answers every queued request with its cancelled step, in its key's order, and tells
// the request under way through its flag; close waits for all of it and ends the workers.
TEST(DeviceRequestPoolTest, CancelAndCloseAnswerEveryRequestOnceAndEndTheWorkers) {
  HangGuard guard("cancel and close");
  DeviceRequestPool pool(2);
  Log log;
  Gate started, release;
  std::atomic<bool> sawCancel{false};
  ASSERT_TRUE(pool.post(
      "A",
      [&](const std::atomic<bool>& cancel) {
        started.open();
        EXPECT_TRUE(release.pass());
        sawCancel = cancel.load();
        log.add("a1");
      },
      recordCancel(log, "a1")));
  ASSERT_TRUE(started.pass());
  ASSERT_TRUE(pool.post("A", record(log, "a2"), recordCancel(log, "a2")));
  ASSERT_TRUE(pool.post("A", record(log, "a3"), recordCancel(log, "a3")));
  EXPECT_EQ(pool.cancelQueued(), 2u);
  EXPECT_EQ(pool.cancelQueued(), 0u) << "each request is counted once";
  release.open();
  pool.close();
  EXPECT_TRUE(sawCancel.load());
  EXPECT_EQ(log.entries(), (std::vector<std::string>{"a1", "a2 cancelled", "a3 cancelled"}));
  EXPECT_EQ(pool.workerCount(), 0u);
  EXPECT_EQ(pool.firstWorkerId(), std::thread::id());
  EXPECT_FALSE(pool.post("A", record(log, "late"), nullptr));

  pool.open();
  EXPECT_NE(pool.firstWorkerId(), std::thread::id());
  ASSERT_TRUE(pool.post("B", record(log, "b1"), nullptr));
  ASSERT_TRUE(waitFor([&] { return log.size() == 4; }));
  pool.close();
}

// A request that closes its own pool only asks the workers to end; the request queued behind it
// is still answered, and a later close waits for the workers.
TEST(DeviceRequestPoolTest, CloseFromARequestDoesNotWaitForItself) {
  HangGuard guard("close from a request");
  DeviceRequestPool pool(2);
  Log log;
  Gate release;
  std::atomic<bool> onWorker{false};
  ASSERT_TRUE(pool.post(
      "A",
      [&](const std::atomic<bool>&) {
        EXPECT_TRUE(release.pass());
        onWorker = pool.isWorkerThread();
        pool.close();
        log.add("closed");
      },
      nullptr));
  ASSERT_TRUE(pool.post("A", record(log, "a2"), recordCancel(log, "a2")));
  EXPECT_FALSE(pool.isWorkerThread());
  release.open();
  ASSERT_TRUE(waitFor([&] { return log.size() == 2; }));
  EXPECT_TRUE(onWorker.load());
  EXPECT_EQ(log.entries(), (std::vector<std::string>{"closed", "a2 cancelled"}));
  pool.close();
  EXPECT_EQ(pool.workerCount(), 0u);
}

}  // namespace
