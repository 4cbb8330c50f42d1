#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <list>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "core/sync/AtomicCounter.h"
#include "core/sync/Lock.h"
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
    std::thread thread;  // guarded by the pool's queue mutex
    std::thread::id id;
    std::atomic<int> state{kStarted};
    // Set by the stop that collects this worker; a start that overlaps the stop cannot keep
    // the worker alive. Guarded by the queue mutex.
    bool stopRequested = false;
    // Sleeping for want of tasks: each worker has its own wake, so that one task wakes one
    // worker once instead of every added task notifying whoever sleeps.
    std::condition_variable wake;
    bool wakeRequested = false;  // guarded by the queue mutex
    // Woken to take a queued task, and counted in wakesInFlight_; guarded by the queue mutex.
    bool countedWake = false;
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
  void addTask(Closure&& task, int priority = 0);
  bool isRunning() const;

  // Worker threads created and not yet ended.
  int workerCount() const { return workerCount_.exchangeAdd(0); }
  std::size_t queuedTaskCount() const;
  // Worker records held, ended workers not yet collected included.
  std::size_t workerRecordCount() const;
  // Workers waiting for a task.
  std::size_t idleWorkerCount() const;

  unsigned minThreads() const { return minThreads_; }
  unsigned maxThreads() const { return maxThreads_.load(); }
  // The most workers at once from now on (at least 1); workers above it that already run end
  // when they are idle past the time-out, as any above the minimum.
  void setMaxThreads(unsigned count);
  // True on one of this pool's workers (in a task, or between tasks).
  bool isWorkerThread() const;
  // The workers that have not ended, oldest first.
  std::vector<std::thread::id> workerIds() const;
  unsigned idleTimeoutMs() const { return idleTimeoutMs_; }

 private:
  using Guard = std::unique_lock<std::mutex>;
  Guard lockQueue() const;
  template <typename Task>
  void enqueue(Task&& task, int priority);
  bool spawnLocked(std::vector<std::thread>& ended);
  void workerLoop(const std::shared_ptr<ThreadData>& self);
  bool waitForTask(Guard& lock, const std::shared_ptr<ThreadData>& self);
  bool taskComesSoon(Guard& lock);
  static void acquire(Guard& lock);
  std::shared_ptr<ThreadData> takeSleeperLocked();
  // A sleeper to wake for the queued tasks, or none: when every queued task has an awake idle
  // worker, no sleeper is left, or a wake is already on its way.
  std::shared_ptr<ThreadData> sleeperForQueueLocked();
  void wakeAllLocked(std::vector<std::shared_ptr<ThreadData>>& woken);

  std::unique_ptr<Lock> lock_ = std::make_unique<Lock>();  // start, stop and isRunning
  const unsigned minThreads_;
  std::atomic<unsigned> maxThreads_;
  const unsigned idleTimeoutMs_;
  std::atomic<bool> running_{false};
  mutable AtomicCounter workerCount_{0};

  // One mutex for the queue, the workers and the sleepers: a task is queued, counted against
  // the idle workers and handed to a sleeper in a single step, so no wake is ever missed or
  // spent on a worker that is already awake.
  mutable std::mutex mutex_;
  std::deque<Closure> tasks_;                          // guarded by mutex_
  std::list<std::shared_ptr<ThreadData>> workers_;     // guarded by mutex_
  std::vector<std::shared_ptr<ThreadData>> sleeping_;  // guarded by mutex_
  // Workers not running a task (starting, looking at the queue, woken or sleeping); guarded
  // by mutex_. Those of them not in sleeping_ take a queued task without being woken.
  std::size_t idle_ = 0;
  // Sleepers woken for a task that have not resumed yet; guarded by mutex_. While two are on
  // their way nobody wakes another: a woken worker that takes a task wakes the next one if
  // the queue still needs it, so the thread that adds tasks pays for few wakes.
  std::size_t wakesInFlight_ = 0;
  // The queue's length, readable without the mutex by a worker that looks for work before
  // it sleeps.
  std::atomic<std::size_t> queued_{0};
  // Workers looking at queued_: one is enough to take the next task, and more would only
  // fight over the mutex when it comes.
  std::atomic<int> lookers_{0};
};

}  // namespace zyr
