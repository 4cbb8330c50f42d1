// Closures per second through the message thread and the thread pool, each beside a minimal
// mutex-and-condition-variable queue with the same number of consumers, and the pool beside
// QThreadPool, all on the same work.
#include <QCoreApplication>
#include <QThreadPool>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "BenchSupport.h"
#include "core/threads/MessageThread.h"
#include "core/threads/ThreadPool.h"

namespace {

constexpr int kClosuresPerRound = 20000;
constexpr int kPoolThreads = 4;

// The round is over when the last closure has run.
class Done {
 public:
  void arm(int expected) {
    std::lock_guard lock(mutex_);
    counted_ = 0;
    target_ = expected;
    finished_ = false;
  }
  void one() {
    if (counted_.fetch_add(1, std::memory_order_acq_rel) + 1 != target_) return;
    std::lock_guard lock(mutex_);
    finished_ = true;
    wake_.notify_all();
  }
  void wait() {
    std::unique_lock lock(mutex_);
    wake_.wait(lock, [this] { return finished_; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable wake_;
  std::atomic<int> counted_{0};
  std::atomic<int> target_{0};
  bool finished_ = false;
};

// The smallest sound queue: one mutex, one condition variable, a deque of closures.
class MinimalQueue {
 public:
  explicit MinimalQueue(int consumers) {
    for (int i = 0; i < consumers; ++i) threads_.emplace_back([this] { consume(); });
  }
  ~MinimalQueue() {
    {
      std::lock_guard lock(mutex_);
      quit_ = true;
    }
    wake_.notify_all();
    for (auto& thread : threads_) thread.join();
  }
  void push(std::function<void()> task) {
    {
      std::lock_guard lock(mutex_);
      tasks_.push_back(std::move(task));
    }
    wake_.notify_one();
  }

 private:
  void consume() {
    for (;;) {
      std::function<void()> task;
      {
        std::unique_lock lock(mutex_);
        wake_.wait(lock, [this] { return quit_ || !tasks_.empty(); });
        if (quit_) return;
        task = std::move(tasks_.front());
        tasks_.pop_front();
      }
      task();
    }
  }

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> tasks_;
  bool quit_ = false;
  std::vector<std::thread> threads_;
};

Done done;
std::atomic<long> sink{0};

// The work of one closure: a little arithmetic, then the count.
void work(int i) {
  long x = i;
  for (int k = 0; k < 16; ++k) x = x * 31 + k;
  sink.fetch_add(x & 1, std::memory_order_relaxed);
  done.one();
}

template <typename Post>
void runRounds(benchmark::State& state, Post post) {
  for (auto _ : state) {
    done.arm(kClosuresPerRound);
    for (int i = 0; i < kClosuresPerRound; ++i) post([i] { work(i); });
    done.wait();
  }
  state.SetItemsProcessed(state.iterations() * kClosuresPerRound);
}

void MessageThreadClosures(benchmark::State& state) {
  zyr::MessageThread worker;
  worker.start(500);
  runRounds(state, [&](Closure task) { worker.postTask(task, false); });
}
BENCHMARK(MessageThreadClosures)->UseRealTime();

void MinimalQueueOneConsumer(benchmark::State& state) {
  MinimalQueue queue(1);
  runRounds(state, [&](std::function<void()> task) { queue.push(std::move(task)); });
}
BENCHMARK(MinimalQueueOneConsumer)->UseRealTime();

void ThreadPoolClosures(benchmark::State& state) {
  zyr::ThreadPool pool(kPoolThreads, kPoolThreads, 60000, true);
  runRounds(state, [&](Closure task) { pool.addTask(task); });
}
BENCHMARK(ThreadPoolClosures)->UseRealTime();

void MinimalQueuePoolConsumers(benchmark::State& state) {
  MinimalQueue queue(kPoolThreads);
  runRounds(state, [&](std::function<void()> task) { queue.push(std::move(task)); });
}
BENCHMARK(MinimalQueuePoolConsumers)->UseRealTime();

void QThreadPoolClosures(benchmark::State& state) {
  QThreadPool pool;
  pool.setMaxThreadCount(kPoolThreads);
  pool.setExpiryTimeout(60000);
  runRounds(state, [&](std::function<void()> task) { pool.start(std::move(task)); });
  pool.waitForDone();
}
BENCHMARK(QThreadPoolClosures)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  return benchsupport::runAndSummarize(argc, argv, [](const benchsupport::Runs& runs) {
    const double messageThread = runs.at("MessageThreadClosures/real_time").itemsPerSecond;
    const double minimalOne = runs.at("MinimalQueueOneConsumer/real_time").itemsPerSecond;
    const double pool = runs.at("ThreadPoolClosures/real_time").itemsPerSecond;
    const double minimalPool = runs.at("MinimalQueuePoolConsumers/real_time").itemsPerSecond;
    const double qtPool = runs.at("QThreadPoolClosures/real_time").itemsPerSecond;
    benchsupport::figure("message thread closures", messageThread, "closures/s");
    benchsupport::figure("minimal queue, 1 consumer", minimalOne, "closures/s");
    benchsupport::figure("thread pool closures", pool, "closures/s");
    benchsupport::figure("minimal queue, 4 consumers", minimalPool, "closures/s");
    benchsupport::figure("QThreadPool closures", qtPool, "closures/s");
    benchsupport::ratio("message thread vs minimal queue", messageThread, minimalOne);
    benchsupport::ratio("thread pool vs minimal queue", pool, minimalPool);
    benchsupport::ratio("thread pool vs QThreadPool", pool, qtPool);
  });
}
