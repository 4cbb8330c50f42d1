// Tasks per second through the thread pool beside QThreadPool and beside a textbook
// mutex-and-condition-variable pool that wakes one sleeping worker per task, at 1, 4 and 15
// workers, for tiny closures and for 10 µs tasks; and the message thread beside the minimal pool with one worker. The
// contenders run in alternating blocks in one process; each figure is the median, each ratio
// the median of the blocks' own ratios.
#include <pthread.h>

#include <QCoreApplication>
#include <QThreadPool>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "BenchSupport.h"
#include "core/threads/MessageThread.h"
#include "core/threads/ThreadPool.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kBlocks = 21;
constexpr int kWorkerCounts[] = {1, 4, 15};

// The round is over when the last task has run.
class Done {
 public:
  void arm(int expected) {
    std::lock_guard lock(mutex_);
    counted_ = 0;
    target_ = expected;
    finished_ = false;
  }
  void one() {
    if (counted_.fetch_add(1, std::memory_order_acq_rel) + 1 != target_.load(std::memory_order_relaxed)) return;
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

// A mutex that spins a moment before it sleeps (glibc's adaptive kind): the lock of a pool is
// held for a few instructions, and a thread that sleeps on it at every brush costs a wake.
class AdaptiveMutex {
 public:
  AdaptiveMutex() {
    pthread_mutexattr_t attributes;
    pthread_mutexattr_init(&attributes);
    pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_ADAPTIVE_NP);
    pthread_mutex_init(&mutex_, &attributes);
    pthread_mutexattr_destroy(&attributes);
  }
  ~AdaptiveMutex() { pthread_mutex_destroy(&mutex_); }
  AdaptiveMutex(const AdaptiveMutex&) = delete;
  AdaptiveMutex& operator=(const AdaptiveMutex&) = delete;
  void lock() { pthread_mutex_lock(&mutex_); }
  void unlock() { pthread_mutex_unlock(&mutex_); }
  bool try_lock() { return pthread_mutex_trylock(&mutex_) == 0; }

 private:
  pthread_mutex_t mutex_;
};

// The textbook pool: one mutex, one condition variable, a deque of tasks. A push wakes one
// sleeping worker, and only when the awake workers (and those a wake is on its way to) are fewer
// than the tasks waiting: a burst of posts costs a wake per worker it needs, not a wake per task.
// A worker that finds tasks waiting takes its share of them at once, without sleeping, so that
// workers and the producer do not fight for the lock once a task.
class MinimalPool {
 public:
  explicit MinimalPool(int workers) {
    for (int i = 0; i < workers; ++i) threads_.emplace_back([this] { consume(); });
  }
  ~MinimalPool() {
    {
      std::lock_guard lock(mutex_);
      quit_ = true;
    }
    wake_.notify_all();
    for (auto& thread : threads_) thread.join();
  }
  void push(std::function<void()> task) {
    bool wakeOne = false;
    {
      std::lock_guard lock(mutex_);
      tasks_.push_back(std::move(task));
      const std::size_t awake = threads_.size() - sleeping_ + wakesOnTheirWay_;
      if (sleeping_ > wakesOnTheirWay_ && tasks_.size() > awake) {
        ++wakesOnTheirWay_;
        wakeOne = true;
      }
    }
    if (wakeOne) wake_.notify_one();
  }

 private:
  void consume() {
    std::vector<std::function<void()>> taken;
    std::unique_lock lock(mutex_);
    for (;;) {
      while (tasks_.empty() && !quit_) {
        ++sleeping_;
        wake_.wait(lock);
        --sleeping_;
        if (wakesOnTheirWay_ > 0) --wakesOnTheirWay_;
      }
      if (quit_) return;
      // Its share of what waits, at one taking of the lock.
      const std::size_t share = std::max<std::size_t>(1, tasks_.size() / threads_.size());
      for (std::size_t i = 0; i < share; ++i) {
        taken.push_back(std::move(tasks_.front()));
        tasks_.pop_front();
      }
      lock.unlock();
      for (auto& task : taken) task();
      taken.clear();
      lock.lock();
    }
  }

  AdaptiveMutex mutex_;
  std::condition_variable_any wake_;
  std::deque<std::function<void()>> tasks_;
  std::size_t sleeping_ = 0;
  std::size_t wakesOnTheirWay_ = 0;
  bool quit_ = false;
  std::vector<std::thread> threads_;
};

Done done;
std::atomic<long> sink{0};

// A closure: a little arithmetic, then the count.
void tinyWork(int i) {
  long x = i;
  for (int k = 0; k < 16; ++k) x = x * 31 + k;
  sink.fetch_add(x & 1, std::memory_order_relaxed);
  done.one();
}

// A task of about 10 µs of computing, then the count.
void tenMicrosecondWork(int i) {
  const auto until = Clock::now() + std::chrono::microseconds(10);
  long x = i;
  while (Clock::now() < until) x = x * 31 + 7;
  sink.fetch_add(x & 1, std::memory_order_relaxed);
  done.one();
}

// Tasks of a round: a fixed number, or so many per worker that a round of 10 µs tasks lasts
// about 40 ms at every worker count (a round of a few milliseconds measures the scheduler).
// Pools differ by a percent or so on 10 µs tasks, about what a round drifts by when the machine
// takes the worker away for a moment, so their ratio is taken over more blocks (the median of
// the blocks' own ratios).
struct Workload {
  const char* name;
  void (*work)(int);
  int tasks;
  bool perWorker;
  int blocks;
  int tasksPerRound(int workers) const { return perWorker ? tasks * workers : tasks; }
};
const Workload kWorkloads[] = {{"closures", tinyWork, 20000, false, kBlocks},
                               {"10us tasks", tenMicrosecondWork, 4000, true, 2 * kBlocks + 1}};
// The round before the timed one, which starts every worker.
constexpr int kWarmUpTasks = 2000;

// One round: posts the tasks, waits for the last; returns tasks per second.
template <typename Post>
double timedRound(const Workload& load, int tasks, Post post) {
  done.arm(tasks);
  const auto begin = Clock::now();
  for (int i = 0; i < tasks; ++i) post([i, work = load.work] { work(i); });
  done.wait();
  const std::chrono::duration<double> seconds = Clock::now() - begin;
  return tasks / seconds.count();
}

// Every block makes its pools anew, so that where the scheduler happens to put one pool's
// threads beside the producer does not favour that pool for the whole comparison.
void comparePools(int workers, const Workload& load) {
  const int tasks = load.tasksPerRound(workers);
  const auto timeOurs = [&] {
    zyr::ThreadPool pool(workers, workers, 60000, true);
    const auto post = [&](Closure task) { pool.addTask(std::move(task)); };
    timedRound(load, kWarmUpTasks, post);
    return timedRound(load, tasks, post);
  };
  const auto timeQt = [&] {
    QThreadPool pool;
    pool.setMaxThreadCount(workers);
    pool.setExpiryTimeout(60000);
    const auto post = [&](std::function<void()> task) { pool.start(std::move(task)); };
    timedRound(load, kWarmUpTasks, post);
    const double rate = timedRound(load, tasks, post);
    pool.waitForDone();
    return rate;
  };
  const auto timeMinimal = [&] {
    MinimalPool pool(workers);
    const auto post = [&](std::function<void()> task) { pool.push(std::move(task)); };
    timedRound(load, kWarmUpTasks, post);
    return timedRound(load, tasks, post);
  };
  const auto runs = benchsupport::interleaveRuns({timeOurs, timeQt, timeMinimal}, load.blocks);
  const std::string where = std::string(load.name) + ", " + std::to_string(workers) + " workers";
  benchsupport::figure("thread pool " + where, benchsupport::median(runs[0]), "tasks/s");
  benchsupport::figure("QThreadPool " + where, benchsupport::median(runs[1]), "tasks/s");
  benchsupport::figure("minimal pool " + where, benchsupport::median(runs[2]), "tasks/s");
  benchsupport::ratio("thread pool vs QThreadPool, " + where, benchsupport::pairedRatio(runs[0], runs[1]), 1);
  benchsupport::ratio("thread pool vs minimal pool, " + where, benchsupport::pairedRatio(runs[0], runs[2]), 1);
}

void compareMessageThread() {
  const Workload& load = kWorkloads[0];
  const int tasks = load.tasksPerRound(1);
  const auto timeOurs = [&] {
    zyr::MessageThread worker;
    worker.start(500);
    const auto post = [&](Closure task) { worker.postTask(std::move(task), false); };
    timedRound(load, kWarmUpTasks, post);
    return timedRound(load, tasks, post);
  };
  const auto timeMinimal = [&] {
    MinimalPool pool(1);
    const auto post = [&](std::function<void()> task) { pool.push(std::move(task)); };
    timedRound(load, kWarmUpTasks, post);
    return timedRound(load, tasks, post);
  };
  const auto runs = benchsupport::interleaveRuns({timeOurs, timeMinimal}, kBlocks);
  benchsupport::figure("message thread closures", benchsupport::median(runs[0]), "closures/s");
  benchsupport::figure("minimal pool closures, 1 worker", benchsupport::median(runs[1]), "closures/s");
  benchsupport::ratio("message thread vs minimal pool", benchsupport::pairedRatio(runs[0], runs[1]), 1);
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  benchsupport::printLoad("before");
  for (const Workload& load : kWorkloads)
    for (int workers : kWorkerCounts) comparePools(workers, load);
  compareMessageThread();
  benchsupport::printLoad("after");
  return 0;
}
