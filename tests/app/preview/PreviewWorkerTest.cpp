// The preview worker: the newest job wins, each job knows its generation, and the GUI thread never
// waits longer than it asks to.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "TestSupport.h"
#include "app/preview/PreviewWorker.h"

namespace {

using namespace std::chrono_literals;

// A door a job waits at until the test opens it (bounded, so that a fault cannot hang the test).
class Door {
 public:
  void open() {
    std::lock_guard<std::mutex> lock(mutex_);
    open_ = true;
    changed_.notify_all();
  }
  bool waitOpen() {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, 10s, [&] { return open_; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool open_ = false;
};

struct Ran {
  std::mutex mutex;
  std::vector<int> jobs;
  std::vector<std::uint64_t> generations;
  void add(int job) {
    std::lock_guard<std::mutex> lock(mutex);
    jobs.push_back(job);
    generations.push_back(PreviewWorker::generationOfThisThread());
  }
};

TEST(PreviewWorkerTest, AJobStillWaitingGivesWayToTheNewest) {
  PreviewWorker worker;
  Door door;
  std::atomic<bool> firstStarted{false};
  Ran ran;
  const std::uint64_t first = worker.post([&] {
    firstStarted = true;
    ran.add(1);
    door.waitOpen();
  });
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  while (!firstStarted && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(1ms);
  ASSERT_TRUE(firstStarted);
  std::vector<std::uint64_t> posted;
  for (int job = 2; job <= 5; ++job) posted.push_back(worker.post([&ran, job] { ran.add(job); }));
  EXPECT_EQ(worker.latest(), posted.back());
  door.open();
  ASSERT_TRUE(worker.waitIdle(10000));
  ASSERT_EQ(ran.jobs, (std::vector<int>{1, 5})) << "the jobs posted while the first ran are dropped but the last";
  EXPECT_EQ(ran.generations, (std::vector<std::uint64_t>{first, posted.back()}));
  EXPECT_EQ(PreviewWorker::generationOfThisThread(), 0u) << "no generation outside a job";
  for (std::size_t i = 1; i < posted.size(); ++i) EXPECT_GT(posted[i], posted[i - 1]);
}

TEST(PreviewWorkerTest, ShutDownWaitsOnlyAsLongAsAsked) {
  auto door = std::make_shared<Door>();
  auto started = std::make_shared<std::atomic<bool>>(false);
  auto ended = std::make_shared<std::atomic<bool>>(false);
  {
    PreviewWorker worker;
    // The job holds on until the door opens, as a start does while its device does not answer.
    worker.post([door, started, ended] {
      *started = true;
      door->waitOpen();
      *ended = true;
    });
    ASSERT_TRUE(testsupport::waitFor([&] { return started->load(); })) << "the job never started";
    const auto before = std::chrono::steady_clock::now();
    worker.shutdown(100);
    EXPECT_LT(std::chrono::steady_clock::now() - before, 5s) << "the shut-down waited for the held job";
    EXPECT_FALSE(ended->load()) << "the job was still held when the shut-down returned";
    EXPECT_EQ(worker.post([] {}), 0u) << "no job is taken after the shut-down";
    worker.shutdown(100);  // a second time changes nothing
  }
  // The job let go ends on its own once its device answers.
  door->open();
  EXPECT_TRUE(testsupport::waitFor([&] { return ended->load(); })) << "the job let go never ended";
}

}  // namespace
