#include "core/sync/CSyncMutex.h"

#include "core/sync/SyncState.h"
#include "core/sync/WaitResult.h"

using zyr::detail::MutexState;

namespace {

std::shared_ptr<MutexState> makeMutex(const char* name) {
  std::lock_guard hub(zyr::detail::syncHubMutex());
  return zyr::detail::namedState<MutexState>(name, [] { return std::make_shared<MutexState>(); });
}

}  // namespace

CSyncMutex::CSyncMutex(const char* name) : CSyncObject(makeMutex(name)) {}

bool CSyncMutex::lock() { return waitOne(-1) == zyr::kWaitSignalled; }

bool CSyncMutex::unlock() {
  std::lock_guard hub(zyr::detail::syncHubMutex());
  auto* mutex = static_cast<MutexState*>(stateLocked().get());
  return mutex && mutex->release(std::this_thread::get_id());
}
