#pragma once

#include <memory>

#include "core/sync/Lock.h"

namespace zyr {

// Enters a lock for the guard's scope. Owners keep their lock behind a std::unique_ptr; an
// empty pointer (or a null one) stands for no lock, and the guard then does nothing.
class ScopedLock {
 public:
  explicit ScopedLock(Lock* lock) : lock_(lock) {
    if (lock_) lock_->lock();
  }
  explicit ScopedLock(const std::unique_ptr<Lock>& lock) : ScopedLock(lock.get()) {}
  ~ScopedLock() {
    if (lock_) lock_->unlock();
  }
  ScopedLock(const ScopedLock&) = delete;
  ScopedLock& operator=(const ScopedLock&) = delete;

 private:
  Lock* lock_;
};

}  // namespace zyr
