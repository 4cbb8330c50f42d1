/*
 * Keeps one process-wide set of picture limits behind a mutex.
 */
#include "preview/player/PictureLimits.h"

#include <mutex>

namespace {

std::mutex& limitsMutex() {
  static std::mutex mutex;
  return mutex;
}

PictureLimits& sharedLimits() {
  static PictureLimits limits;
  return limits;
}

}  // namespace

PictureLimits PictureLimits::current() {
  std::lock_guard lock(limitsMutex());
  // Copied under the lock, so the three limits belong to the same setting.
  return sharedLimits();
}

void PictureLimits::setCurrent(const PictureLimits& limits) {
  std::lock_guard lock(limitsMutex());
  sharedLimits() = limits;
}
