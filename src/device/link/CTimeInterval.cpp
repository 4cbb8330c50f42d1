/*
 * Measures elapsed milliseconds from a stored steady-clock point, where an empty optional means
 * not started and a restart reads before it resets.
 */
#include "device/link/CTimeInterval.h"

void CTimeInterval::Start() { start_ = std::chrono::steady_clock::now(); }

int64_t CTimeInterval::GetElapsed() const {
  if (!start_) return -1;
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - *start_).count();
}

int64_t CTimeInterval::GetElapsedAndRestart() {
  const int64_t elapsed = GetElapsed();
  Start();
  return elapsed;
}
