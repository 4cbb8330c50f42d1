#pragma once

#include <atomic>
#include <memory>

#include "core/threads/Closure.h"
#include "core/threads/ThreadPool.h"

// The window's bounded pool for the per-device calls of the session manager, each of which
// blocks on its own device connection: at most the pool's size run at once, whatever the number
// of ticked devices. It counts what it was given, so that the shut-down and the tests can see
// when everything has ended. Any thread.
class SessionWorkPool {
 public:
  static constexpr unsigned kDefaultThreads = 16;
  static constexpr unsigned kIdleTimeoutMs = 5000;

  explicit SessionWorkPool(unsigned maxThreads = kDefaultThreads);
  ~SessionWorkPool();
  SessionWorkPool(const SessionWorkPool&) = delete;
  SessionWorkPool& operator=(const SessionWorkPool&) = delete;

  // False once the pool has stopped; the task is then dropped.
  bool post(Closure task);
  // Tasks given and not yet ended (or dropped).
  int pending() const { return pending_->load(); }
  // The most tasks that ran at the same time.
  int peakRunning() const { return peak_->load(); }
  int workerCount() const { return pool_.workerCount(); }
  unsigned maxThreads() const { return pool_.maxThreads(); }
  // Waits for the running tasks, drops the queued ones and ends every worker; later posts are
  // refused. Safe to repeat.
  void stop();

 private:
  zyr::ThreadPool pool_;
  std::atomic<bool> stopped_{false};
  // Shared with the tasks, which may end while the pool is being destroyed.
  std::shared_ptr<std::atomic<int>> pending_ = std::make_shared<std::atomic<int>>(0);
  std::shared_ptr<std::atomic<int>> running_ = std::make_shared<std::atomic<int>>(0);
  std::shared_ptr<std::atomic<int>> peak_ = std::make_shared<std::atomic<int>>(0);
};
