#include "device/manager/DeviceRequestPool.h"

#include <algorithm>
#include <exception>
#include <utility>

#include "log/LogObject.h"

namespace zyr {

DeviceRequestPool::DeviceRequestPool(unsigned maxWorkers) : pool_(1, std::max(maxWorkers, 1u), kIdleTimeoutMs, false) {}

DeviceRequestPool::~DeviceRequestPool() { close(); }

void DeviceRequestPool::setMaxWorkers(unsigned count) { pool_.setMaxThreads(std::max(count, 1u)); }

unsigned DeviceRequestPool::maxWorkers() const { return pool_.maxThreads(); }

void DeviceRequestPool::open() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    closed_ = false;
    started_ = true;
  }
  pool_.start();
}

bool DeviceRequestPool::post(const std::string& key, Work run, std::function<void()> cancelled) {
  bool start = false;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (closed_) return false;
    KeyQueue& queue = keys_[key];
    const std::uint64_t sequence = nextSequence_++;
    queue.requests.push_back(Request{sequence, std::move(run), std::move(cancelled), batch_, false});
    ++queued_;
    // Behind a request of its own key: the worker that ends that one takes this one on.
    if (queue.busy || queue.requests.size() > 1) return true;
    ready_.emplace(sequence, key);
    start = !started_;
    started_ = true;
  }
  if (start) pool_.start();
  pool_.addTask([this] { runReady(); });
  return true;
}

std::size_t DeviceRequestPool::cancelQueued() {
  std::lock_guard<std::mutex> lock(mutex_);
  return dropQueuedLocked();
}

void DeviceRequestPool::close() {
  {
    std::unique_lock<std::mutex> lock(mutex_);
    closed_ = true;
    dropQueuedLocked();
    // From a request's own worker: the workers run what is left and end; a later close waits.
    if (pool_.isWorkerThread()) return;
    drained_.wait(lock, [this] { return keys_.empty(); });
    started_ = false;
  }
  // Nothing is queued or runs now; the stop only ends the workers.
  pool_.stop();
}

bool DeviceRequestPool::isClosed() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return closed_;
}

bool DeviceRequestPool::isWorkerThread() const { return pool_.isWorkerThread(); }

std::thread::id DeviceRequestPool::firstWorkerId() const {
  const std::vector<std::thread::id> ids = pool_.workerIds();
  return ids.empty() ? std::thread::id() : ids.front();
}

std::size_t DeviceRequestPool::queuedCount() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return queued_;
}

std::size_t DeviceRequestPool::workerCount() const { return static_cast<std::size_t>(pool_.workerCount()); }

std::size_t DeviceRequestPool::dropQueuedLocked() {
  std::size_t count = 0;
  for (auto& [key, queue] : keys_) {
    for (Request& request : queue.requests) {
      if (!request.dropped) ++count;
      request.dropped = true;
    }
  }
  batch_->store(true);
  batch_ = std::make_shared<std::atomic<bool>>(false);
  return count;
}

void DeviceRequestPool::runReady() {
  std::unique_lock<std::mutex> lock(mutex_);
  while (!ready_.empty()) {
    const auto head = ready_.begin();
    const std::string key = std::move(head->second);
    ready_.erase(head);
    // The entry stays while its key is busy, and references into the map outlive a rehash.
    KeyQueue& queue = keys_.at(key);
    Request request = std::move(queue.requests.front());
    queue.requests.pop_front();
    queue.busy = true;
    --queued_;
    lock.unlock();
    try {
      if (request.dropped) {
        if (request.cancelled) request.cancelled();
      } else if (request.run) {
        request.run(*request.batch);
      }
    } catch (const std::exception& e) {
      ZYR_LOG(3, "device request failed: %s", e.what());
    } catch (...) {
      ZYR_LOG(3, "device request failed");
    }
    request = Request{};  // the callables' captures go before the next request starts
    lock.lock();
    queue.busy = false;
    if (queue.requests.empty()) {
      keys_.erase(key);
      if (keys_.empty()) drained_.notify_all();
      // Every other ready key has a task of its own queued.
      return;
    }
    // The key's next request takes its turn among the ready ones; this task takes the oldest.
    ready_.emplace(queue.requests.front().sequence, key);
  }
}

}  // namespace zyr
