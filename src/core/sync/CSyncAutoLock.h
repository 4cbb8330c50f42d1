#pragma once

#include "core/sync/CSyncLock.h"

// Holds a CSyncLock for the guard's scope; a null lock is not entered.
class CSyncAutoLock {
 public:
  explicit CSyncAutoLock(CSyncLock& lock) : lock_(&lock) { lock_->lock(); }
  explicit CSyncAutoLock(CSyncLock* lock) : lock_(lock) {
    if (lock_) lock_->lock();
  }
  ~CSyncAutoLock() {
    if (lock_) lock_->unlock();
  }
  CSyncAutoLock(const CSyncAutoLock&) = delete;
  CSyncAutoLock& operator=(const CSyncAutoLock&) = delete;

 private:
  CSyncLock* lock_;
};
