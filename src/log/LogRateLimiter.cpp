/*
 * Counts refusals under the mutex; an admitted call hands over the count and resets it.
 */
#include "log/LogRateLimiter.h"

bool LogRateLimiter::admit(std::size_t& held, Clock::time_point now) {
  std::lock_guard guard(mutex_);
  if (started_ && now - last_ < interval_) {
    ++held_;
    return false;
  }
  started_ = true;
  last_ = now;
  held = held_;
  held_ = 0;
  return true;
}
