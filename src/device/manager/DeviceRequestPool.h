#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>

#include "core/threads/ThreadPool.h"

namespace zyr {

// The workers of the device manager's asynchronous requests: up to a bounded number of threads
// run queued requests at once, but the requests of one key (a device's MAC) run one at a time in
// the order they were posted, so a silent device holds only its own queue. A request that is
// cancelled before it starts runs its cancelled step in its place, on a worker, in the same
// order, so every caller hears once of every request it posted.
//
// The workers are a core ThreadPool's; the order per key is kept here, as a queue per key and a
// list of the keys whose next request may start, oldest request first. Each key that becomes
// ready gives the pool one task, so one request wakes at most one worker.
//
// Threads: every call may come from any thread, a request's own worker included (close then
// only asks the workers to end; a later close or the destructor waits for them). Not destroyed
// from one of its own requests.
class DeviceRequestPool {
 public:
  static constexpr unsigned kDefaultWorkers = 16;
  // Workers beyond the first end after being idle this long.
  static constexpr unsigned kIdleTimeoutMs = 30000;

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
    std::uint64_t sequence = 0;  // post order, across keys
    Work run;
    std::function<void()> cancelled;
    std::shared_ptr<std::atomic<bool>> batch;
    bool dropped = false;
  };
  // The requests of one key not yet started, oldest first; busy while one of them runs.
  struct KeyQueue {
    std::deque<Request> requests;
    bool busy = false;
  };

  // A pool task: runs the oldest ready request, then its key's next ones while they come.
  void runReady();
  // Marks every queued request dropped and ends the batch.
  std::size_t dropQueuedLocked();

  mutable std::mutex mutex_;
  std::condition_variable drained_;  // keys_ became empty
  // Keys with a request queued or under way; a key leaves when it has neither.
  std::unordered_map<std::string, KeyQueue> keys_;
  // Keys not busy whose queue holds a request, by the sequence of that request: the first is
  // the oldest request that may start. One pool task is queued for every entry.
  std::map<std::uint64_t, std::string> ready_;
  std::uint64_t nextSequence_ = 0;
  std::size_t queued_ = 0;
  bool closed_ = false;
  bool started_ = false;
  std::shared_ptr<std::atomic<bool>> batch_ = std::make_shared<std::atomic<bool>>(false);
  // Last, so that its workers end before the state they use goes.
  ThreadPool pool_;
};

}  // namespace zyr
