#include "core/sync/CSyncObject.h"

#include "core/sync/SyncState.h"
#include "core/sync/WaitResult.h"

CSyncObject::CSyncObject(std::shared_ptr<zyr::detail::SyncState> state) : state_(std::move(state)) {}

CSyncObject::~CSyncObject() {
  std::shared_ptr<zyr::detail::SyncState> dropped;
  std::lock_guard hub(zyr::detail::syncHubMutex());
  dropped.swap(state_);
}

bool CSyncObject::isValid() const {
  std::lock_guard hub(zyr::detail::syncHubMutex());
  return state_ != nullptr;
}

void CSyncObject::close() {
  std::shared_ptr<zyr::detail::SyncState> dropped;
  std::lock_guard hub(zyr::detail::syncHubMutex());
  dropped.swap(state_);
}

int CSyncObject::waitOne(int ms) const {
  std::unique_lock hub(zyr::detail::syncHubMutex());
  if (!state_) return zyr::kWaitFailed;
  std::vector<std::shared_ptr<zyr::detail::SyncState>> states{state_};
  return zyr::detail::waitForStates(hub, states, false, ms);
}
