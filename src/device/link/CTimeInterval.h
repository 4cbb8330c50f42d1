#pragma once

#include <chrono>
#include <cstdint>
#include <optional>

// A stopwatch on the monotonic clock.
class CTimeInterval {
 public:
  CTimeInterval() = default;
  virtual ~CTimeInterval() = default;

  void Start();
  // Milliseconds since Start; -1 when never started.
  int64_t GetElapsed() const;
  // GetElapsed, then Start again.
  int64_t GetElapsedAndRestart();

 private:
  std::optional<std::chrono::steady_clock::time_point> start_;
};
