#pragma once

#include <mutex>

// A critical section: the owning thread may enter it again, as the framed protocol's callers
// expect of it. Init and Destroy are kept for the callers' call shape; the lock is usable
// from construction to destruction.
class SWL_Lock {
 public:
  void Init() {}
  void Destroy() {}
  void Lock() { mutex_.lock(); }
  void Unlock() { mutex_.unlock(); }

 private:
  std::recursive_mutex mutex_;
};

// Holds a SWL_Lock for its scope.
class SWL_AutoLock {
 public:
  explicit SWL_AutoLock(SWL_Lock& lock) : lock_(lock) { lock_.Lock(); }
  ~SWL_AutoLock() { lock_.Unlock(); }
  SWL_AutoLock(const SWL_AutoLock&) = delete;
  SWL_AutoLock& operator=(const SWL_AutoLock&) = delete;

 private:
  SWL_Lock& lock_;
};
