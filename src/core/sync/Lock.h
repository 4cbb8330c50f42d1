#pragma once

#include <mutex>

namespace zyr {

// A recursive lock: the thread that holds it may enter it again (every lock of the program
// behaves so, and locked containers rely on it when a functor calls back into its container).
class Lock {
 public:
  Lock() = default;
  Lock(const Lock&) = delete;
  Lock& operator=(const Lock&) = delete;

  void lock() { mutex_.lock(); }
  int unlock() {
    mutex_.unlock();
    return 0;
  }
  // Non-zero when the lock was entered.
  int tryLock() { return mutex_.try_lock() ? 1 : 0; }

 private:
  std::recursive_mutex mutex_;
};

}  // namespace zyr
