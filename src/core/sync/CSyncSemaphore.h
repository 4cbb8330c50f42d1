#pragma once

#include "core/sync/CSyncObject.h"

// An unnamed counting semaphore. Creation fails for a negative initial count, a maximum
// below 1 or an initial count above the maximum; every operation then returns false.
class CSyncSemaphore : public CSyncObject {
 public:
  CSyncSemaphore(long initialCount, long maximumCount);

  // True only when the semaphore was taken within ms (negative: without limit).
  bool wait(int ms);
  // Raises the count by one, or by count with the count before in *previous (may be null);
  // false, with no change, when that would pass the maximum.
  bool release();
  bool release(long count, long* previous);
};
