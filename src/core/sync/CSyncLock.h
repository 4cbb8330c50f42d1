#pragma once

#include <mutex>

// A recursive lock of the media code, the observer template and the main window.
class CSyncLock {
 public:
  CSyncLock() = default;
  CSyncLock(const CSyncLock&) = delete;
  CSyncLock& operator=(const CSyncLock&) = delete;

  void lock() { mutex_.lock(); }
  int unlock() {
    mutex_.unlock();
    return 0;
  }

 private:
  std::recursive_mutex mutex_;
};
