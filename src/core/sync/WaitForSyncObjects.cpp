/*
 * Checks the arguments, gathers the objects' states under the one hub mutex, and passes lock and
 * states on to waitForStates.
 */
#include "core/sync/WaitForSyncObjects.h"

#include <vector>

#include "core/sync/SyncState.h"
#include "core/sync/WaitResult.h"

int WaitForSyncObjects(int count, CSyncObject* const* objects, bool waitAll, int ms) {
  if (count < 1 || count > zyr::kMaxWaitObjects || !objects) return zyr::kWaitFailed;
  std::unique_lock hub(zyr::detail::syncHubMutex());
  // Shared ownership keeps each state alive until the wait returns, even if its object drops it.
  std::vector<std::shared_ptr<zyr::detail::SyncState>> states;
  states.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    if (!objects[i] || !objects[i]->state_) return zyr::kWaitFailed;
    states.push_back(objects[i]->state_);
  }
  return zyr::detail::waitForStates(hub, states, waitAll, ms);
}
