#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace testsupport {

// A gate between a test and the threads it drives. Threads wait at a closed gate until the test
// opens it (every wait is bounded), or run a call through it only while it is open; close()
// returns once no such call is under way, so nothing passes the gate after it.
class Gate {
 public:
  explicit Gate(bool open = false) : open_(open) {}
  Gate(const Gate&) = delete;
  Gate& operator=(const Gate&) = delete;

  // Notifies under the lock: a thread that passed may end the gate's life as soon as it can
  // take the lock.
  void open() {
    std::lock_guard lock(mutex_);
    open_ = true;
    opened_.notify_all();
  }
  void close() {
    std::lock_guard lock(mutex_);
    open_ = false;
  }
  // Waits up to ms for the gate to open; whether it is open.
  bool pass(int ms = 10000) const {
    std::unique_lock lock(mutex_);
    return opened_.wait_for(lock, std::chrono::milliseconds(ms), [this] { return open_; });
  }
  // Runs the call if the gate is open, holding the gate meanwhile; whether it ran.
  template <class Call>
  bool runIfOpen(Call&& call) {
    std::lock_guard lock(mutex_);
    if (!open_) return false;
    call();
    return true;
  }

 private:
  mutable std::mutex mutex_;
  mutable std::condition_variable opened_;
  bool open_;
};

}  // namespace testsupport
