#pragma once

#include "core/sync/CSyncObject.h"

// Waits until one of the objects (waitAll false) or all of them at once are signalled, and
// takes it or them as a wait on each would. ms < 0 waits without limit. Returns
// zyr::kWaitSignalled plus the index of the object taken (0 when all were), zyr::kWaitTimeout,
// or zyr::kWaitFailed for a count outside 1..zyr::kMaxWaitObjects, a null, closed or failed
// object, or one object given twice.
int WaitForSyncObjects(int count, CSyncObject* const* objects, bool waitAll, int ms);
