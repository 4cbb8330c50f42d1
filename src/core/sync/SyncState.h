#pragma once

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// The waitable objects behind zyr::Event and the CSync wrappers. One process-wide mutex
// guards the state of every object, which makes a wait for several objects at once (any or
// all) atomic without a lock order; each waiting thread has its own condition variable,
// registered with every object it waits for, so a change wakes only the threads concerned.
// Named objects are shared by name within the process.
namespace zyr::detail {

std::mutex& syncHubMutex();

struct SyncWaiter {
  std::condition_variable wake;
};

class SyncState {
 public:
  virtual ~SyncState() = default;

  // Both with the hub mutex held. ready: a wait by the caller would succeed now; take:
  // what a successful wait does to the object (an auto-reset event resets, a semaphore
  // counts down, a mutex becomes the caller's).
  virtual bool ready(std::thread::id caller) const = 0;
  virtual void take(std::thread::id caller) = 0;

  // With the hub mutex held, after a change that may satisfy a waiter.
  void wakeWaiters() {
    for (SyncWaiter* waiter : waiters_) waiter->wake.notify_all();
  }

 private:
  friend int waitForStates(std::unique_lock<std::mutex>&, const std::vector<std::shared_ptr<SyncState>>&, bool, int);
  std::vector<SyncWaiter*> waiters_;
};

class EventState final : public SyncState {
 public:
  EventState(bool manualReset, bool signalled) : manualReset_(manualReset), signalled_(signalled) {}
  bool ready(std::thread::id) const override { return signalled_; }
  void take(std::thread::id) override {
    if (!manualReset_) signalled_ = false;
  }
  void set() {
    signalled_ = true;
    wakeWaiters();
  }
  void reset() { signalled_ = false; }

 private:
  const bool manualReset_;
  bool signalled_;
};

class SemaphoreState final : public SyncState {
 public:
  SemaphoreState(long count, long maximum) : count_(count), maximum_(maximum) {}
  bool ready(std::thread::id) const override { return count_ > 0; }
  void take(std::thread::id) override { --count_; }
  // False (and no change) when the count would pass the maximum.
  bool release(long count, long* previous);

 private:
  long count_;
  const long maximum_;
};

// Owned by one thread at a time, which may take it again (it then releases it as often).
class MutexState final : public SyncState {
 public:
  bool ready(std::thread::id caller) const override { return depth_ == 0 || owner_ == caller; }
  void take(std::thread::id caller) override {
    owner_ = caller;
    ++depth_;
  }
  // False when the caller does not own the mutex.
  bool release(std::thread::id caller);

 private:
  std::thread::id owner_;
  unsigned depth_ = 0;
};

// Waits, with the hub lock held by `hub`, until one state (waitAll false) or all of them
// are ready, and takes it or them. ms < 0 waits without limit. Returns kWaitSignalled plus
// the index of the state taken (0 for waitAll), kWaitTimeout, or kWaitFailed for an empty
// list, too many states, a null one or one given twice.
int waitForStates(std::unique_lock<std::mutex>& hub, const std::vector<std::shared_ptr<SyncState>>& states,
                  bool waitAll, int ms);

// With the hub mutex held: the object registered under the name, or a new one from make();
// null when the name belongs to an object of another kind. An empty name (or null) is always
// a new object.
template <typename State, typename Make>
std::shared_ptr<State> namedState(const char* name, Make make);

// Both with the hub mutex held.
std::shared_ptr<SyncState> findNamedState(const std::string& name);
void registerNamedState(const std::string& name, const std::shared_ptr<SyncState>& state);

template <typename State, typename Make>
std::shared_ptr<State> namedState(const char* name, Make make) {
  if (!name || !*name) return make();
  std::shared_ptr<SyncState> existing = findNamedState(name);
  if (existing) return std::dynamic_pointer_cast<State>(existing);
  std::shared_ptr<State> created = make();
  registerNamedState(name, created);
  return created;
}

}  // namespace zyr::detail
