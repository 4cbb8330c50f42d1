/*
 * Implements the release rules of semaphores and mutexes, the wait common to all states, and the
 * table of names. Callers enter with the hub mutex held. A wait first tries to take what it needs;
 * failing that, it lists a waiter with each state and sleeps, giving up the mutex meanwhile. A
 * release wakes the listed waiters, which then test the states again themselves.
 */
#include "core/sync/SyncState.h"

#include <algorithm>
#include <chrono>
#include <map>

#include "core/sync/WaitResult.h"

namespace zyr::detail {

namespace {

// Guarded by the hub mutex.
std::map<std::string, std::weak_ptr<SyncState>>& namedStates() {
  static std::map<std::string, std::weak_ptr<SyncState>> states;
  return states;
}

}  // namespace

std::mutex& syncHubMutex() {
  static std::mutex mutex;
  return mutex;
}

bool SemaphoreState::release(long count, long* previous) {
  // Subtracting avoids the overflow that count_ + count could reach. With count_ 3 and maximum_ 5,
  // a count of 2 passes and 3 is refused.
  if (count <= 0 || count > maximum_ - count_) return false;
  if (previous) *previous = count_;
  count_ += count;
  wakeWaiters();
  return true;
}

bool MutexState::release(std::thread::id caller) {
  if (depth_ == 0 || owner_ != caller) return false;
  if (--depth_ == 0) {
    owner_ = std::thread::id();
    wakeWaiters();
  }
  return true;
}

int waitForStates(std::unique_lock<std::mutex>& hub, const std::vector<std::shared_ptr<SyncState>>& states,
                  bool waitAll, int ms) {
  const std::size_t count = states.size();
  if (count == 0 || count > static_cast<std::size_t>(kMaxWaitObjects)) return kWaitFailed;
  for (std::size_t i = 0; i < count; ++i) {
    if (!states[i]) return kWaitFailed;
    // With waitAll, a semaphore at 1 listed twice would look ready both times and then be taken
    // down to -1.
    for (std::size_t j = 0; j < i; ++j)
      if (states[j] == states[i]) return kWaitFailed;
  }

  const std::thread::id caller = std::this_thread::get_id();
  auto trySatisfy = [&]() -> int {
    if (waitAll) {
      // Tests every state before taking one, so a failed attempt changes nothing and holds no
      // object while it waits for the rest.
      for (const auto& state : states)
        if (!state->ready(caller)) return -1;
      for (const auto& state : states) state->take(caller);
      return 0;
    }
    for (std::size_t i = 0; i < count; ++i) {
      if (states[i]->ready(caller)) {
        states[i]->take(caller);
        return static_cast<int>(i);
      }
    }
    return -1;
  };

  int index = trySatisfy();
  if (index >= 0) return kWaitSignalled + index;
  if (ms == 0) return kWaitTimeout;

  SyncWaiter waiter;
  // The hub mutex has been held since the failed attempt, so no change can slip in unseen before
  // the waiter is listed.
  for (const auto& state : states) state->waiters_.push_back(&waiter);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  int result = kWaitTimeout;
  for (;;) {
    if (ms < 0) {
      waiter.wake.wait(hub);
    } else if (waiter.wake.wait_until(hub, deadline) == std::cv_status::timeout) {
      // A change may coincide with the deadline, so one last attempt precedes the timeout result.
      index = trySatisfy();
      if (index >= 0) result = kWaitSignalled + index;
      break;
    }
    index = trySatisfy();
    if (index >= 0) {
      result = kWaitSignalled + index;
      break;
    }
  }
  // The waiter lives on this stack frame; a pointer left in a list would dangle at the next
  // wakeWaiters.
  for (const auto& state : states) {
    auto& list = state->waiters_;
    list.erase(std::remove(list.begin(), list.end(), &waiter), list.end());
  }
  return result;
}

std::shared_ptr<SyncState> findNamedState(const std::string& name) {
  auto& states = namedStates();
  auto it = states.find(name);
  if (it == states.end()) return nullptr;
  // The table holds weak references, so a name whose object has lost its last owner counts as
  // free.
  std::shared_ptr<SyncState> state = it->second.lock();
  if (!state) states.erase(it);
  return state;
}

void registerNamedState(const std::string& name, const std::shared_ptr<SyncState>& state) {
  auto& states = namedStates();
  // Forget names whose objects are gone, so the table does not grow with them.
  for (auto it = states.begin(); it != states.end();) it = it->second.expired() ? states.erase(it) : std::next(it);
  states[name] = state;
}

}  // namespace zyr::detail
