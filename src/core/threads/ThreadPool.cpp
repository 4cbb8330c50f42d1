#include "core/threads/ThreadPool.h"

#include <algorithm>
#include <chrono>
#include <system_error>
#include <utility>

#include "core/sync/CpuRelax.h"
#include "core/sync/Lockable.h"
#include "core/sync/ScopedLock.h"
#include "core/system/CrashDump.h"
#include "log/LogObject.h"

namespace zyr {

using Clock = std::chrono::steady_clock;

namespace {
constexpr std::chrono::microseconds kLookBeforeSleep{30};
constexpr int kLooksPerClockRead = 64;
constexpr int kMaxLookers = 1;
// Woken workers on their way at once; each passes the wake on as it takes its task.
constexpr std::size_t kMaxWakesInFlight = 2;
// The pool whose worker this thread is; none on other threads.
thread_local const ThreadPool* workerOf = nullptr;
// The thread that adds a task tries for the queue mutex a while before it sleeps on it: the
// mutex is held for a few instructions at a time, and a producer asleep stalls every worker
// waiting for its tasks. Workers sleep on it at once, so that they do not crowd it out.
constexpr int kLockTries = 100;
}  // namespace

void ThreadPool::acquire(Guard& lock) {
  for (int i = 0; i < kLockTries; ++i) {
    if (lock.try_lock()) return;
    cpuRelax();
  }
  lock.lock();
}

ThreadPool::Guard ThreadPool::lockQueue() const {
  Guard lock(mutex_, std::defer_lock);
  acquire(lock);
  return lock;
}

ThreadPool::ThreadPool(unsigned minThreads, unsigned maxThreads, unsigned idleTimeoutMs, bool autoStart)
    : minThreads_(minThreads), maxThreads_(maxThreads), idleTimeoutMs_(idleTimeoutMs) {
  if (autoStart) start();
}

ThreadPool::~ThreadPool() { stop(); }

bool ThreadPool::start() {
  ScopedLock guard(lock_);
  if (running_) return true;
  std::vector<std::thread> ended;
  {
    Guard lock(mutex_);
    running_ = true;
    std::size_t wanted = tasks_.size();
    wanted = wanted <= minThreads_ ? minThreads_ : std::min<std::size_t>(wanted, maxThreads_);
    // The workers made here are wanted even if an earlier one is already idle.
    for (std::size_t i = 0; i < wanted; ++i)
      if (!spawnLocked(ended)) break;
  }
  for (std::thread& thread : ended) thread.join();
  return true;
}

void ThreadPool::stop() {
  std::list<std::shared_ptr<ThreadData>> records;
  {
    ScopedLock guard(lock_);
    std::vector<std::shared_ptr<ThreadData>> woken;
    {
      Guard lock(mutex_);
      running_ = false;
      // No spawn adds a worker after this: spawns check the flag under this mutex.
      records.swap(workers_);
      for (const auto& record : records) record->stopRequested = true;
      wakeAllLocked(woken);
    }
    for (const auto& record : woken) record->wake.notify_one();
  }
  const std::thread::id self = std::this_thread::get_id();
  for (auto it = records.begin(); it != records.end();) {
    ThreadData& record = **it;
    if (record.thread.joinable() && record.thread.get_id() == self) {
      // Stopped from one of its own tasks: this worker ends after the task; keep its record
      // so that a later stop or spawn collects the thread.
      Guard lock(mutex_);
      workers_.push_back(*it);
      it = records.erase(it);
      continue;
    }
    if (record.thread.joinable()) record.thread.join();
    ++it;
  }
  std::deque<Closure> dropped;  // destroyed outside the mutex: a task's captures may lock
  {
    Guard lock(mutex_);
    dropped.swap(tasks_);
    queued_ = 0;
  }
}

void ThreadPool::addTask(const Closure& task, int priority) { enqueue(task, priority); }

void ThreadPool::addTask(Closure&& task, int priority) { enqueue(std::move(task), priority); }

template <typename Task>
void ThreadPool::enqueue(Task&& task, int priority) {
  std::shared_ptr<ThreadData> sleeper;
  std::vector<std::thread> ended;
  {
    Guard lock = lockQueue();
    if (priority == kFrontPriority) {
      tasks_.push_front(std::forward<Task>(task));
    } else {
      tasks_.push_back(std::forward<Task>(task));
    }
    queued_.store(tasks_.size(), std::memory_order_relaxed);
    // Idle workers that are awake take the queued tasks without a wake; only a task beyond
    // them wakes a sleeper, and only a task beyond every idle worker makes a new one.
    if (!sleeping_.empty()) {
      sleeper = sleeperForQueueLocked();
    } else if (running_ && tasks_.size() > idle_ && static_cast<unsigned>(workerCount_.exchangeAdd(0)) < maxThreads_) {
      spawnLocked(ended);
    }
  }
  if (sleeper) sleeper->wake.notify_one();
  // Workers that have ended only return from their function; collecting them is short.
  for (std::thread& thread : ended) thread.join();
}

bool ThreadPool::isRunning() const {
  ScopedLock guard(lock_);
  return running_;
}

void ThreadPool::setMaxThreads(unsigned count) {
  // Under the queue mutex, where enqueue and spawn compare the worker count with it.
  Guard lock(mutex_);
  maxThreads_ = std::max(count, 1u);
}

bool ThreadPool::isWorkerThread() const { return workerOf == this; }

std::vector<std::thread::id> ThreadPool::workerIds() const {
  std::vector<std::thread::id> ids;
  Guard lock(mutex_);
  for (const auto& record : workers_)
    if (record->state != ThreadData::kExited) ids.push_back(record->id);
  return ids;
}

std::size_t ThreadPool::queuedTaskCount() const {
  Guard lock(mutex_);
  return tasks_.size();
}

std::size_t ThreadPool::workerRecordCount() const {
  Guard lock(mutex_);
  return workers_.size();
}

std::size_t ThreadPool::idleWorkerCount() const {
  Guard lock(mutex_);
  return static_cast<std::size_t>(std::count_if(workers_.begin(), workers_.end(),
                                                [](const auto& record) { return record->state == ThreadData::kIdle; }));
}

std::shared_ptr<ThreadPool::ThreadData> ThreadPool::sleeperForQueueLocked() {
  if (sleeping_.empty() || wakesInFlight_ >= kMaxWakesInFlight || tasks_.size() <= idle_ - sleeping_.size())
    return nullptr;
  std::shared_ptr<ThreadData> sleeper = takeSleeperLocked();
  sleeper->countedWake = true;
  ++wakesInFlight_;
  return sleeper;
}

std::shared_ptr<ThreadPool::ThreadData> ThreadPool::takeSleeperLocked() {
  // The latest sleeper first: its stack and caches are the warmest, and the others keep
  // sleeping towards their idle time-out.
  std::shared_ptr<ThreadData> sleeper = std::move(sleeping_.back());
  sleeping_.pop_back();
  sleeper->wakeRequested = true;
  return sleeper;
}

void ThreadPool::wakeAllLocked(std::vector<std::shared_ptr<ThreadData>>& woken) {
  for (auto& sleeper : sleeping_) sleeper->wakeRequested = true;
  woken.swap(sleeping_);
  sleeping_.clear();
}

bool ThreadPool::spawnLocked(std::vector<std::thread>& ended) {
  for (auto it = workers_.begin(); it != workers_.end();) {
    if ((*it)->state == ThreadData::kExited) {
      if ((*it)->thread.joinable()) ended.push_back(std::move((*it)->thread));
      it = workers_.erase(it);
    } else {
      ++it;
    }
  }
  if (!running_) return false;
  if (static_cast<unsigned>(workerCount_.increment()) > maxThreads_) {
    workerCount_.decrement();
    return false;
  }
  auto record = std::make_shared<ThreadData>();
  try {
    // The record is in the list before the worker can look for it: the worker needs this
    // mutex first.
    record->thread = std::thread(&ThreadPool::workerLoop, this, record);
  } catch (const std::system_error& error) {
    workerCount_.decrement();
    ZYR_LOG(3, "cannot create a pool worker: %s", error.what());
    return false;
  }
  record->id = record->thread.get_id();
  workers_.push_back(std::move(record));
  ++idle_;
  return true;
}

// A producer that queues tasks one after the other leaves short gaps; a worker that looks
// again for a few microseconds before it sleeps spares both sides a sleep and a wake. The
// worker counts as awake meanwhile, so no task is handed to a sleeper on its account.
bool ThreadPool::taskComesSoon(Guard& lock) {
  if (lookers_.load(std::memory_order_relaxed) >= kMaxLookers) return false;
  lookers_.fetch_add(1, std::memory_order_relaxed);
  lock.unlock();
  const auto until = Clock::now() + kLookBeforeSleep;
  bool seen = false;
  for (int round = 1; !seen; ++round) {
    if ((queued_.load(std::memory_order_relaxed) != 0 && lock.try_lock()) || !running_) {
      seen = true;
    } else if (round % kLooksPerClockRead == 0) {
      if (Clock::now() > until) break;
      std::this_thread::yield();
    } else {
      cpuRelax();
    }
  }
  lookers_.fetch_sub(1, std::memory_order_relaxed);
  if (!lock.owns_lock()) lock.lock();
  return !tasks_.empty() || !running_;
}

// Under the mutex, with the queue empty: sleeps until a task is handed over, the pool stops
// or the idle time-out passes. False when the worker is to end.
bool ThreadPool::waitForTask(Guard& lock, const std::shared_ptr<ThreadData>& self) {
  const auto aboveMinimum = [this] { return static_cast<unsigned>(workerCount_.exchangeAdd(0)) > minThreads_; };
  // With a time-out of 0 a worker above the minimum ends as soon as the queue runs dry; one
  // the minimum keeps sleeps until there is work, instead of polling.
  if (idleTimeoutMs_ == 0 && aboveMinimum()) return false;
  if (taskComesSoon(lock)) return true;
  self->state = ThreadData::kIdle;
  const auto deadline = Clock::now() + std::chrono::milliseconds(idleTimeoutMs_);
  for (;;) {
    self->wakeRequested = false;
    sleeping_.push_back(self);
    const auto woken = [&] { return self->wakeRequested || !running_ || self->stopRequested; };
    bool handedOver;
    if (idleTimeoutMs_ == 0 || !aboveMinimum()) {
      self->wake.wait(lock, woken);
      handedOver = true;
    } else {
      handedOver = self->wake.wait_until(lock, deadline, woken);
    }
    if (self->countedWake) {
      self->countedWake = false;
      --wakesInFlight_;
    }
    if (!self->wakeRequested) {
      // Not taken off the list by a waker: leave it itself.
      auto it = std::find(sleeping_.begin(), sleeping_.end(), self);
      if (it != sleeping_.end()) sleeping_.erase(it);
    }
    if (handedOver || !tasks_.empty()) return true;
    // The time-out passed with nothing to do. The count and the queue share this mutex with
    // addTask, so a task that comes later finds this worker gone and makes another.
    if (aboveMinimum()) return false;
  }
}

void ThreadPool::workerLoop(const std::shared_ptr<ThreadData>& self) {
  prepareCrashDumpThread();
  workerOf = this;
  Guard lock(mutex_);
  while (running_ && !self->stopRequested) {
    if (!tasks_.empty()) {
      Closure task = std::move(tasks_.front());
      tasks_.pop_front();
      queued_.store(tasks_.size(), std::memory_order_relaxed);
      // Busy before the mutex is left: a worker that holds a task is never counted idle.
      --idle_;
      self->state = ThreadData::kBusy;
      // Passes the wake on while tasks outnumber the awake idle workers.
      const std::shared_ptr<ThreadData> next = sleeperForQueueLocked();
      lock.unlock();
      if (next) next->wake.notify_one();
      if (task) detail::guardedStep("ThreadPool worker", task);
      task = nullptr;  // its captures go before the mutex is taken again
      lock.lock();
      ++idle_;
      continue;
    }
    if (!waitForTask(lock, self)) break;
  }
  --idle_;
  self->state = ThreadData::kExited;
  workerCount_.decrement();
  workerOf = nullptr;
}

}  // namespace zyr
