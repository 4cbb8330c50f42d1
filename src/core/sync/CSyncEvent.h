#pragma once

#include "core/sync/CSyncObject.h"

// An unnamed event, not signalled at creation. A manual-reset event stays signalled until
// reset; an auto-reset one lets exactly one wait through per set.
class CSyncEvent : public CSyncObject {
 public:
  explicit CSyncEvent(bool manualReset = false);

  bool set();
  bool reset();
  // zyr::kWaitSignalled, zyr::kWaitTimeout, or zyr::kWaitFailed when closed. A negative ms
  // waits without limit.
  int wait(int ms);
};
