#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "core/sync/AtomicCounter.h"
#include "core/sync/Lock.h"
#include "core/sync/LockedList.h"
#include "core/threads/Closure.h"

namespace zyr {

// Runs queued tasks on between minThreads and maxThreads worker threads. A worker is created
// only when the queued tasks outnumber the idle workers; workers above the minimum end after being idle
// longer than the idle time-out (0: as soon as the queue runs dry). Exceptions from tasks are
// logged and dropped. Every operation may be called from any thread, also from a task.
class ThreadPool {
 public:
  // addTask priority that puts the task at the front of the queue.
  static constexpr int kFrontPriority = 1;

  struct ThreadData {
    enum State : int { kStarted = 1, kIdle = 2, kBusy = 3, kExited = 4 };
    std::thread thread;  // guarded by the worker list's lock
    std::thread::id id;
    std::atomic<int> state{kStarted};
    // Set by the stop that collects this worker; a start that overlaps the stop cannot keep
    // the worker alive.
    std::atomic<bool> stopRequested{false};
    // Sleeping for want of tasks: each worker has its own wake, so that one task wakes one
    // worker once instead of every added task notifying whoever sleeps.
    std::condition_variable wake;
    bool wakeRequested = false;  // guarded by the pool's wake mutex
  };

  ThreadPool(unsigned minThreads, unsigned maxThreads, unsigned idleTimeoutMs, bool autoStart);
  virtual ~ThreadPool();
  ThreadPool(const ThreadPool&) = delete;
  ThreadPool& operator=(const ThreadPool&) = delete;

  // Starts as many workers as there are queued tasks, at least the minimum and at most the
  // maximum. Always true.
  bool start();
  // Waits (without limit) for the running tasks, drops the tasks not yet started and ends
  // every worker. Called from a task, it cannot wait for that task's own worker, which ends
  // after the task returns.
  void stop();
  // Priority kFrontPriority puts the task before every queued one, anything else after them.
  // A stopped pool only queues.
  void addTask(const Closure& task, int priority = 0);
  bool isRunning() const;

  // Worker threads created and not yet ended.
  int workerCount() const { return workerCount_.exchangeAdd(0); }
  std::size_t queuedTaskCount() const { return tasks_.size(); }
  // Worker records held, ended workers not yet collected included.
  std::size_t workerRecordCount() const { return workers_.size(); }
  // Workers waiting for a task.
  std::size_t idleWorkerCount() const;

  unsigned minThreads() const { return minThreads_; }
  unsigned maxThreads() const { return maxThreads_; }
  unsigned idleTimeoutMs() const { return idleTimeoutMs_; }

 private:
  bool spawn(bool evenWithIdleWorker);
  void workerLoop(const std::shared_ptr<ThreadData>& self);
  bool retireIfIdle(ThreadData& self);
  void wakeWorker();
  void wakeAllWorkers();
  void sleep(const std::shared_ptr<ThreadData>& self, std::uint64_t seen, bool withoutLimit);

  std::unique_ptr<Lock> lock_ = std::make_unique<Lock>();  // start, stop and isRunning
  const unsigned minThreads_;
  const unsigned maxThreads_;
  const unsigned idleTimeoutMs_;
  std::atomic<bool> running_{false};
  mutable AtomicCounter workerCount_{0};
  LockedList<std::shared_ptr<ThreadData>> workers_{true};
  LockedList<Closure> tasks_{true};

  // Wakes idle workers: a worker notes the generation before it finds the queue empty, then
  // joins the sleepers and sleeps only while the generation is unchanged, so a task added in
  // between is never missed. Adding a task takes the mutex only when a worker sleeps, and
  // wakes one sleeper, which leaves the list at once.
  std::mutex wakeMutex_;
  std::vector<std::shared_ptr<ThreadData>> sleeping_;  // guarded by wakeMutex_
  std::atomic<unsigned> sleepers_{0};                  // the size of sleeping_
  std::atomic<std::uint64_t> wakeGeneration_{0};
};

}  // namespace zyr
