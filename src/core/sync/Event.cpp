/*
 * Forwards each Event call to the shared EventImpl, which takes the hub mutex for every access to
 * state_ and leaves the waiting to waitForStates. Closing or recreating swaps state_ under that
 * mutex, so all copies of an Event see the change together. An EventState shared by name lives on
 * while another EventImpl still holds it.
 */
#include "core/sync/Event.h"

#include "core/sync/SyncState.h"
#include "core/sync/WaitResult.h"

namespace zyr {

namespace {

// With the hub mutex held.
std::shared_ptr<detail::EventState> makeEvent(bool manualReset, bool initiallySignalled, const char* name) {
  return detail::namedState<detail::EventState>(
      name, [&] { return std::make_shared<detail::EventState>(manualReset, initiallySignalled); });
}

}  // namespace

EventImpl::EventImpl(bool manualReset, bool initiallySignalled, const char* name) {
  std::lock_guard hub(detail::syncHubMutex());
  state_ = makeEvent(manualReset, initiallySignalled, name);
}

EventImpl::~EventImpl() {
  // Declared before the guard, so it is destroyed after the hub mutex is released; a last
  // reference thus dies outside the lock.
  std::shared_ptr<detail::EventState> dropped;
  std::lock_guard hub(detail::syncHubMutex());
  dropped.swap(state_);
}

bool EventImpl::set() {
  std::lock_guard hub(detail::syncHubMutex());
  if (!state_) return false;
  state_->set();
  return true;
}

bool EventImpl::reset() {
  std::lock_guard hub(detail::syncHubMutex());
  if (!state_) return false;
  state_->reset();
  return true;
}

int EventImpl::wait(int ms) {
  std::unique_lock hub(detail::syncHubMutex());
  if (!state_) return kWaitFailed;
  // The vector keeps its own reference: a close or recreate on another thread during the sleep
  // cannot destroy the state, and the wait goes on with the old object.
  const std::vector<std::shared_ptr<detail::SyncState>> states{state_};
  return detail::waitForStates(hub, states, false, ms);
}

bool EventImpl::recreate(bool manualReset, bool initiallySignalled, const char* name) {
  std::shared_ptr<detail::EventState> dropped;
  std::lock_guard hub(detail::syncHubMutex());
  dropped.swap(state_);
  state_ = makeEvent(manualReset, initiallySignalled, name);
  // Null when the name belongs to another kind of object; the old state has been given up by then,
  // so the event is left closed.
  return state_ != nullptr;
}

int EventImpl::close() {
  std::shared_ptr<detail::EventState> dropped;
  std::lock_guard hub(detail::syncHubMutex());
  dropped.swap(state_);
  return dropped ? 0 : -1;
}

Event::Event(bool manualReset, bool initiallySignalled, const char* name)
    : impl_(std::make_shared<EventImpl>(manualReset, initiallySignalled, name)) {}

bool Event::set() const { return impl_ && impl_->set(); }
bool Event::reset() const { return impl_ && impl_->reset(); }
int Event::wait(int ms) const { return impl_ ? impl_->wait(ms) : kWaitFailed; }

bool Event::recreate(bool manualReset, bool initiallySignalled, const char* name) {
  return impl_ && impl_->recreate(manualReset, initiallySignalled, name);
}

int Event::close() { return impl_ ? impl_->close() : -1; }

}  // namespace zyr
