#pragma once

#include <exception>
#include <memory>

#include "core/sync/Lock.h"

namespace zyr {

// The lock part of every locked container. The lock exists only when asked for at
// construction; without it lock() and unlock() do nothing and the owner must stay on one
// thread. Meets BasicLockable, so std::lock_guard and std::condition_variable_any take it.
class Lockable {
 public:
  explicit Lockable(bool useLock) : lock_(useLock ? std::make_unique<Lock>() : nullptr) {}
  Lockable(const Lockable&) = delete;
  Lockable& operator=(const Lockable&) = delete;

  void lock() const {
    if (lock_) lock_->lock();
  }
  void unlock() const {
    if (lock_) lock_->unlock();
  }
  bool hasLock() const { return lock_ != nullptr; }

 private:
  std::unique_ptr<Lock> lock_;
};

namespace detail {

// Logs an exception that a container walk (or a worker loop) caught and dropped, so the walk
// can go on with the next element without hiding the fault. `error` is null for an exception
// that is not a std::exception.
void logDroppedException(const char* where, const std::exception* error);
void logDroppedException(const char* type, const char* operation, const std::exception* error);

// Runs one step of a walk; an exception is logged and dropped. True when the step finished.
template <typename Step>
bool guardedStep(const char* where, Step&& step) {
  try {
    step();
    return true;
  } catch (const std::exception& error) {
    logDroppedException(where, &error);
  } catch (...) {
    logDroppedException(where, nullptr);
  }
  return false;
}

// The same, for a walk of a container that names its type and operation in the log.
template <typename Step>
bool guardedStep(const char* type, const char* operation, Step&& step) {
  try {
    step();
    return true;
  } catch (const std::exception& error) {
    logDroppedException(type, operation, &error);
  } catch (...) {
    logDroppedException(type, operation, nullptr);
  }
  return false;
}

}  // namespace detail

}  // namespace zyr
