#pragma once

#include <chrono>
#include <cstddef>
#include <mutex>

// Lets one line of a repeated kind through per interval and counts the ones held back, so a
// flood of the same failure costs a counter instead of a disk write each. Thread-safe.
class LogRateLimiter {
 public:
  using Clock = std::chrono::steady_clock;

  explicit LogRateLimiter(Clock::duration interval) : interval_(interval) {}

  // True when a line may be written now; held then gets how many were held back before it.
  bool admit(std::size_t& held, Clock::time_point now = Clock::now());

 private:
  std::mutex mutex_;
  const Clock::duration interval_;
  bool started_ = false;
  Clock::time_point last_;
  std::size_t held_ = 0;
};
