#pragma once

#include <memory>

namespace zyr {

namespace detail {
class EventState;
}

// Owns one event object (or none after close). Events created with the same name share one
// object within the process; the later creations keep the first one's reset mode and state.
class EventImpl {
 public:
  EventImpl(bool manualReset, bool initiallySignalled, const char* name);
  ~EventImpl();
  EventImpl(const EventImpl&) = delete;
  EventImpl& operator=(const EventImpl&) = delete;

  bool set();
  bool reset();
  int wait(int ms);
  bool recreate(bool manualReset, bool initiallySignalled, const char* name);
  // 0 when an object was closed, -1 when there was none.
  int close();

 private:
  std::shared_ptr<detail::EventState> state_;  // guarded by the hub mutex of the sync objects
};

// A shared handle to one EventImpl: copies share the same event, which goes with the last
// copy. A default-constructed Event is empty and its operations fail. Callable from any
// thread.
class Event {
 public:
  Event() = default;
  // A null name is an unnamed event.
  Event(bool manualReset, bool initiallySignalled, const char* name = nullptr);

  bool empty() const { return !impl_; }
  // False when empty or closed.
  bool set() const;
  bool reset() const;
  // kWaitSignalled, kWaitTimeout, or kWaitFailed when empty or closed (core/sync/WaitResult.h).
  // A negative ms waits without limit.
  int wait(int ms) const;
  // Replaces the event object of every copy with a new one; false when empty.
  bool recreate(bool manualReset, bool initiallySignalled, const char* name = nullptr);
  // Closes the object of every copy; -1 when empty.
  int close();

 private:
  std::shared_ptr<EventImpl> impl_;
};

}  // namespace zyr
