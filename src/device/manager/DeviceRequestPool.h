#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace zyr {

// The workers of the device manager's asynchronous requests: up to a bounded number of threads
// run queued requests at once, but the requests of one key (a device's MAC) run one at a time in
// the order they were posted, so a silent device holds only its own queue. A request that is
// cancelled before it starts runs its cancelled step in its place, on a worker, in the same
// order, so every caller hears once of every request it posted.
//
// Threads: every call may come from any thread, a request's own worker included (close then
// only asks the workers to end; a later close or the destructor waits for them).
class DeviceRequestPool {
 public:
  static constexpr unsigned kDefaultWorkers = 16;

  explicit DeviceRequestPool(unsigned maxWorkers = kDefaultWorkers);
  // close(), and waits for every worker.
  ~DeviceRequestPool();
  DeviceRequestPool(const DeviceRequestPool&) = delete;
  DeviceRequestPool& operator=(const DeviceRequestPool&) = delete;

  // The most workers that run at once; at least 1. Counts for the workers started from now on.
  void setMaxWorkers(unsigned count);
  unsigned maxWorkers() const;

  // Takes requests again after close(), and starts one worker.
  void open();
  // The work of a request; cancel is set once its batch is cancelled, so that work under way
  // can give up before its deadline.
  using Work = std::function<void(const std::atomic<bool>& cancel)>;

  // Queues run (and cancelled, for when it is dropped unrun; may be empty) behind the requests
  // of the same key. False when the pool is closed (nothing is queued then).
  bool post(const std::string& key, Work run, std::function<void()> cancelled);
  // Every queued request runs its cancelled step in place of its work; requests under way see
  // their cancel flag set. Returns how many queued requests were cancelled.
  std::size_t cancelQueued();
  // Refuses new requests, cancels the queued ones and waits until the workers have run
  // everything and ended; on a worker it only asks them to end.
  void close();

  bool isClosed() const;
  bool isWorkerThread() const;
  // The oldest worker that has not ended; a default id when none runs.
  std::thread::id firstWorkerId() const;
  std::size_t queuedCount() const;
  std::size_t workerCount() const;

 private:
  struct Request {
    std::string key;
    Work run;
    std::function<void()> cancelled;
    std::shared_ptr<std::atomic<bool>> batch;
    bool dropped = false;
  };

  void workerLoop();
  // The first queued request whose key has none under way; end() when there is none.
  std::deque<Request>::iterator nextRunnable();
  // Queued requests that could start now, one per key.
  std::size_t runnableCount() const;
  void spawnWorkerLocked();
  // Marks every queued request dropped and ends the batch.
  std::size_t dropQueuedLocked();
  // The threads of ended workers, taken out to be joined without the lock.
  std::vector<std::thread> takeEndedLocked();

  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<Request> queue_;
  std::set<std::string> busyKeys_;
  std::vector<std::thread> workers_;
  std::vector<std::thread::id> live_;   // workers that have not ended, oldest first
  std::vector<std::thread::id> ended_;  // workers that ended and are not joined yet
  unsigned maxWorkers_;
  unsigned idle_ = 0;
  bool closed_ = false;
  std::shared_ptr<std::atomic<bool>> batch_ = std::make_shared<std::atomic<bool>>(false);
};

}  // namespace zyr
