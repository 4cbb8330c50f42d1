#include "core/threads/ThreadPool.h"

#include <algorithm>
#include <chrono>
#include <list>
#include <system_error>
#include <vector>

#include "core/sync/ScopedLock.h"
#include "core/system/CrashDump.h"
#include "platform/log/LogObject.h"

namespace zyr {

using Clock = std::chrono::steady_clock;

ThreadPool::ThreadPool(unsigned minThreads, unsigned maxThreads, unsigned idleTimeoutMs, bool autoStart)
    : minThreads_(minThreads), maxThreads_(maxThreads), idleTimeoutMs_(idleTimeoutMs) {
  if (autoStart) start();
}

ThreadPool::~ThreadPool() { stop(); }

bool ThreadPool::start() {
  ScopedLock guard(lock_);
  if (running_) return true;
  running_ = true;
  std::size_t wanted = tasks_.size();
  wanted = wanted <= minThreads_ ? minThreads_ : std::min<std::size_t>(wanted, maxThreads_);
  // The workers made here are wanted even if an earlier one is already idle.
  for (std::size_t i = 0; i < wanted; ++i)
    if (!spawn(true)) break;
  return true;
}

void ThreadPool::stop() {
  {
    ScopedLock guard(lock_);
    running_ = false;
    wakeAllWorkers();
  }
  // No spawn adds a worker after this: spawn checks the flag under the list's lock.
  std::list<std::shared_ptr<ThreadData>> records;
  {
    std::lock_guard guard(workers_);
    records.swap(workers_.container());
  }
  for (const auto& record : records) record->stopRequested = true;
  wakeAllWorkers();
  const std::thread::id self = std::this_thread::get_id();
  for (auto it = records.begin(); it != records.end();) {
    ThreadData& record = **it;
    if (record.thread.joinable() && record.thread.get_id() == self) {
      // Stopped from one of its own tasks: this worker ends after the task; keep its record
      // so that a later stop or spawn collects the thread.
      workers_.pushBack(*it);
      it = records.erase(it);
      continue;
    }
    if (record.thread.joinable()) record.thread.join();
    ++it;
  }
  tasks_.clear();
}

void ThreadPool::addTask(const Closure& task, int priority) {
  if (priority == kFrontPriority) {
    tasks_.pushFront(task);
  } else {
    tasks_.pushBack(task);
  }
  wakeWorker();
  // With every worker there, none can be added: skip the list walk. A worker that is about to
  // end lowers the count before its last look at the queue (retireIfIdle).
  if (running_ && static_cast<unsigned>(workerCount_.exchangeAdd(0)) < maxThreads_) spawn(false);
}

bool ThreadPool::isRunning() const {
  ScopedLock guard(lock_);
  return running_;
}

std::size_t ThreadPool::idleWorkerCount() const {
  std::size_t idle = 0;
  std::lock_guard guard(workers_);
  for (const auto& record : workers_.container())
    if (record->state == ThreadData::kIdle) ++idle;
  return idle;
}

void ThreadPool::wakeWorker() {
  ++wakeGeneration_;
  // A worker joins the sleepers before it checks the generation, and this reads the count
  // after raising the generation: either the worker sees the new generation or this sees it.
  if (sleepers_.load() == 0) return;
  std::shared_ptr<ThreadData> sleeper;
  {
    std::lock_guard lock(wakeMutex_);
    if (sleeping_.empty()) return;
    sleeper = std::move(sleeping_.back());
    sleeping_.pop_back();
    --sleepers_;
    sleeper->wakeRequested = true;
  }
  sleeper->wake.notify_one();
}

void ThreadPool::wakeAllWorkers() {
  ++wakeGeneration_;
  std::vector<std::shared_ptr<ThreadData>> sleepers;
  {
    std::lock_guard lock(wakeMutex_);
    sleepers.swap(sleeping_);
    sleepers_ = 0;
    for (const auto& sleeper : sleepers) sleeper->wakeRequested = true;
  }
  for (const auto& sleeper : sleepers) sleeper->wake.notify_one();
}

void ThreadPool::sleep(const std::shared_ptr<ThreadData>& self, std::uint64_t seen, bool withoutLimit) {
  std::unique_lock lock(wakeMutex_);
  self->wakeRequested = false;
  sleeping_.push_back(self);
  ++sleepers_;
  const auto woken = [&] {
    return self->wakeRequested || wakeGeneration_.load() != seen || !running_ || self->stopRequested;
  };
  if (withoutLimit) {
    self->wake.wait(lock, woken);
  } else {
    self->wake.wait_for(lock, std::chrono::milliseconds(idleTimeoutMs_), woken);
  }
  if (!self->wakeRequested) {
    // Woken by the time-out or by a task that came before it slept: leave the list itself.
    auto it = std::find(sleeping_.begin(), sleeping_.end(), self);
    if (it != sleeping_.end()) {
      sleeping_.erase(it);
      --sleepers_;
    }
  }
}

bool ThreadPool::spawn(bool evenWithIdleWorker) {
  std::vector<std::thread> ended;
  bool created = false;
  {
    std::lock_guard guard(workers_);
    workers_.removeIf([](const std::shared_ptr<ThreadData>& record) { return record->state == ThreadData::kExited; },
                      [&ended](std::shared_ptr<ThreadData>& record) {
                        if (record->thread.joinable()) ended.push_back(std::move(record->thread));
                      });
    // An idle worker takes one queued task, so a new worker is needed only when the tasks
    // outnumber the idle workers. Worker exits and this count share the list's lock: a worker
    // still counted idle here re-checks the queue before it leaves, so no task is stranded.
    bool enoughIdle = false;
    if (!evenWithIdleWorker) {
      std::size_t idle = 0;
      for (const auto& record : workers_.container())
        if (record->state == ThreadData::kIdle) ++idle;
      // No task left queued (a woken worker already took it) needs no new worker either.
      enoughIdle = idle >= tasks_.size();
    }
    if (running_ && !enoughIdle) {
      if (static_cast<unsigned>(workerCount_.increment()) > maxThreads_) {
        workerCount_.decrement();
      } else {
        auto record = std::make_shared<ThreadData>();
        try {
          record->thread = std::thread(&ThreadPool::workerLoop, this, record);
          record->id = record->thread.get_id();
          workers_.pushBack(record);
          created = true;
        } catch (const std::system_error& error) {
          workerCount_.decrement();
          ZYR_LOG(3, "cannot create a pool worker: %s", error.what());
        }
      }
    }
  }
  // Workers that have ended only return from their function; collecting them is short.
  for (std::thread& thread : ended) thread.join();
  return created;
}

bool ThreadPool::retireIfIdle(ThreadData& self) {
  std::lock_guard guard(workers_);
  if (static_cast<unsigned>(workerCount_.exchangeAdd(0)) <= minThreads_) return false;
  // Leave the count first, then look at the queue: addTask queues first, then reads the
  // count, so either this sees its task or addTask sees the lower count and spawns (which
  // waits for this lock).
  workerCount_.decrement();
  if (!tasks_.empty()) {
    workerCount_.increment();
    return false;
  }
  self.state = ThreadData::kExited;
  return true;
}

void ThreadPool::workerLoop(const std::shared_ptr<ThreadData>& self) {
  prepareCrashDumpThread();
  self->state = ThreadData::kStarted;
  const auto idleTimeout = std::chrono::milliseconds(idleTimeoutMs_);
  bool idle = false;
  Clock::time_point idleSince;
  while (running_ && !self->stopRequested) {
    const std::uint64_t seen = wakeGeneration_.load();
    {
      // Busy before taking a task: a worker that holds a task must never be counted idle,
      // or a spawn would leave the next task to it.
      if (idle) self->state = ThreadData::kBusy;
      Closure task;
      if (tasks_.popFront(task)) {
        self->state = ThreadData::kBusy;
        idle = false;
        if (task) detail::guardedStep("ThreadPool worker", task);
        continue;
      }
    }
    self->state = ThreadData::kIdle;
    bool mayRetire = true;
    if (!idle) {
      idle = true;
      idleSince = Clock::now();
    } else if (Clock::now() - idleSince > idleTimeout) {
      if (retireIfIdle(*self)) return;
      mayRetire = false;
    }
    if (idleTimeoutMs_ == 0 && mayRetire) continue;  // polls once more, then ends
    // Polling would spin with a time-out of 0: a worker the minimum keeps sleeps until there
    // is work.
    sleep(self, seen, idleTimeoutMs_ == 0);
  }
  std::lock_guard guard(workers_);
  self->state = ThreadData::kExited;
  workerCount_.decrement();
}

}  // namespace zyr
