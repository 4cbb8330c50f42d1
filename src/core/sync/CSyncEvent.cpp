#include "core/sync/CSyncEvent.h"

#include "core/sync/SyncState.h"

using zyr::detail::EventState;

CSyncEvent::CSyncEvent(bool manualReset) : CSyncObject(std::make_shared<EventState>(manualReset, false)) {}

bool CSyncEvent::set() {
  std::lock_guard hub(zyr::detail::syncHubMutex());
  auto* event = static_cast<EventState*>(stateLocked().get());
  if (!event) return false;
  event->set();
  return true;
}

bool CSyncEvent::reset() {
  std::lock_guard hub(zyr::detail::syncHubMutex());
  auto* event = static_cast<EventState*>(stateLocked().get());
  if (!event) return false;
  event->reset();
  return true;
}

int CSyncEvent::wait(int ms) { return waitOne(ms); }
