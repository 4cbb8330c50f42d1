#include "device/manager/DeviceRequestPool.h"

#include <algorithm>
#include <exception>
#include <system_error>

#include "core/system/CrashDump.h"
#include "log/LogObject.h"

namespace zyr {

DeviceRequestPool::DeviceRequestPool(unsigned maxWorkers) : maxWorkers_(std::max(maxWorkers, 1u)) {}

DeviceRequestPool::~DeviceRequestPool() {
  close();
  std::vector<std::thread> threads;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    threads.swap(workers_);
  }
  const std::thread::id self = std::this_thread::get_id();
  for (std::thread& thread : threads) {
    if (!thread.joinable()) continue;
    if (thread.get_id() == self)
      thread.detach();  // the pool ends from its own request: that worker returns on its own
    else
      thread.join();
  }
}

void DeviceRequestPool::setMaxWorkers(unsigned count) {
  std::lock_guard<std::mutex> lock(mutex_);
  maxWorkers_ = std::max(count, 1u);
}

unsigned DeviceRequestPool::maxWorkers() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return maxWorkers_;
}

void DeviceRequestPool::open() {
  std::vector<std::thread> ended;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    ended = takeEndedLocked();
    closed_ = false;
    if (live_.empty()) spawnWorkerLocked();
  }
  for (std::thread& thread : ended) thread.join();
}

bool DeviceRequestPool::post(const std::string& key, Work run, std::function<void()> cancelled) {
  std::vector<std::thread> ended;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (closed_) return false;
    ended = takeEndedLocked();
    queue_.push_back(Request{key, std::move(run), std::move(cancelled), batch_, false});
    if (runnableCount() > idle_ && live_.size() < maxWorkers_) spawnWorkerLocked();
  }
  changed_.notify_all();
  for (std::thread& thread : ended) thread.join();
  return true;
}

std::size_t DeviceRequestPool::cancelQueued() {
  std::size_t count = 0;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    count = dropQueuedLocked();
  }
  changed_.notify_all();
  return count;
}

void DeviceRequestPool::close() {
  std::unique_lock<std::mutex> lock(mutex_);
  closed_ = true;
  dropQueuedLocked();
  changed_.notify_all();
  // From a request's own worker: the workers run what is left and end; a later close waits.
  if (std::find(live_.begin(), live_.end(), std::this_thread::get_id()) != live_.end()) return;
  changed_.wait(lock, [this] { return live_.empty(); });
  std::vector<std::thread> ended = takeEndedLocked();
  lock.unlock();
  for (std::thread& thread : ended) thread.join();
}

bool DeviceRequestPool::isClosed() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return closed_;
}

bool DeviceRequestPool::isWorkerThread() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return std::find(live_.begin(), live_.end(), std::this_thread::get_id()) != live_.end();
}

std::thread::id DeviceRequestPool::firstWorkerId() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return live_.empty() ? std::thread::id() : live_.front();
}

std::size_t DeviceRequestPool::queuedCount() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return queue_.size();
}

std::size_t DeviceRequestPool::workerCount() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return live_.size();
}

std::deque<DeviceRequestPool::Request>::iterator DeviceRequestPool::nextRunnable() {
  std::set<std::string> waiting;  // keys whose earlier request is still queued
  for (auto it = queue_.begin(); it != queue_.end(); ++it) {
    if (busyKeys_.count(it->key) == 0 && waiting.count(it->key) == 0) return it;
    waiting.insert(it->key);
  }
  return queue_.end();
}

std::size_t DeviceRequestPool::runnableCount() const {
  std::set<std::string> keys;
  for (const Request& request : queue_)
    if (busyKeys_.count(request.key) == 0) keys.insert(request.key);
  return keys.size();
}

void DeviceRequestPool::spawnWorkerLocked() {
  try {
    std::thread thread(&DeviceRequestPool::workerLoop, this);
    live_.push_back(thread.get_id());
    workers_.push_back(std::move(thread));
  } catch (const std::system_error& e) {
    // The workers that run go on with the queue; none at all is logged by the caller's wait.
    ZYR_LOG(3, "device request worker does not start: %s", e.what());
  }
}

std::size_t DeviceRequestPool::dropQueuedLocked() {
  std::size_t count = 0;
  for (Request& request : queue_) {
    if (!request.dropped) ++count;
    request.dropped = true;
  }
  batch_->store(true);
  batch_ = std::make_shared<std::atomic<bool>>(false);
  return count;
}

std::vector<std::thread> DeviceRequestPool::takeEndedLocked() {
  std::vector<std::thread> out;
  for (const std::thread::id& id : ended_) {
    const auto it =
        std::find_if(workers_.begin(), workers_.end(), [&](const std::thread& t) { return t.get_id() == id; });
    if (it == workers_.end()) continue;
    out.push_back(std::move(*it));
    workers_.erase(it);
  }
  ended_.clear();
  return out;
}

void DeviceRequestPool::workerLoop() {
  prepareCrashDumpThread();
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    const auto next = nextRunnable();
    if (next == queue_.end()) {
      if (closed_ && queue_.empty()) break;
      ++idle_;
      changed_.wait(lock);
      --idle_;
      continue;
    }
    Request request = std::move(*next);
    queue_.erase(next);
    busyKeys_.insert(request.key);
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
    const std::string key = std::move(request.key);
    request = Request{};  // the callables' captures go before the next request starts
    lock.lock();
    busyKeys_.erase(key);
    changed_.notify_all();
  }
  live_.erase(std::remove(live_.begin(), live_.end(), std::this_thread::get_id()), live_.end());
  ended_.push_back(std::this_thread::get_id());
  changed_.notify_all();
}

}  // namespace zyr
