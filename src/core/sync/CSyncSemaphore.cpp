/*
 * Rejects bad counts by handing the CSyncObject base a null state, which release then reports as
 * false, and changes the count only under the hub mutex.
 */
#include "core/sync/CSyncSemaphore.h"

#include "core/sync/SyncState.h"
#include "core/sync/WaitResult.h"

using zyr::detail::SemaphoreState;

namespace {

std::shared_ptr<SemaphoreState> makeSemaphore(long initialCount, long maximumCount) {
  if (initialCount < 0 || maximumCount < 1 || initialCount > maximumCount) return nullptr;
  return std::make_shared<SemaphoreState>(initialCount, maximumCount);
}

}  // namespace

CSyncSemaphore::CSyncSemaphore(long initialCount, long maximumCount)
    : CSyncObject(makeSemaphore(initialCount, maximumCount)) {}

bool CSyncSemaphore::wait(int ms) { return waitOne(ms) == zyr::kWaitSignalled; }

bool CSyncSemaphore::release() { return release(1, nullptr); }

bool CSyncSemaphore::release(long count, long* previous) {
  std::lock_guard hub(zyr::detail::syncHubMutex());
  // The cast is unchecked: it relies on the constructor having given the base a SemaphoreState or
  // null.
  auto* semaphore = static_cast<SemaphoreState*>(stateLocked().get());
  return semaphore && semaphore->release(count, previous);
}
