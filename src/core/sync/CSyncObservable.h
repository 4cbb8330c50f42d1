#pragma once

#include <algorithm>
#include <mutex>
#include <vector>

#include "core/sync/CSyncLock.h"
#include "core/sync/CSyncObserver.h"

// A list of observers it does not own, guarded by a recursive lock held during a notification,
// so an observer may attach or detach from inside Update. The destructor detaches every observer
// in turn and tells each. Every call may run on any thread.
template <typename T>
class CSyncObservable {
 public:
  CSyncObservable() = default;
  CSyncObservable(const CSyncObservable&) = delete;
  CSyncObservable& operator=(const CSyncObservable&) = delete;

  virtual ~CSyncObservable() {
    std::lock_guard guard(lock_);
    while (!observers_.empty()) {
      CSyncObserver<T>* observer = observers_.front();
      observers_.erase(observers_.begin());
      observer->OnDetached(this);
    }
  }

  // Attaching twice keeps one entry.
  void Attach(CSyncObserver<T>* observer) {
    if (!observer) return;
    std::lock_guard guard(lock_);
    if (std::find(observers_.begin(), observers_.end(), observer) == observers_.end()) observers_.push_back(observer);
  }
  void Detach(CSyncObserver<T>* observer) {
    std::lock_guard guard(lock_);
    observers_.erase(std::remove(observers_.begin(), observers_.end(), observer), observers_.end());
  }
  std::size_t ObserverCount() {
    std::lock_guard guard(lock_);
    return observers_.size();
  }

  // Calls every observer listed when it began that is still listed at its turn.
  void Notify(T value) {
    std::lock_guard guard(lock_);
    const std::vector<CSyncObserver<T>*> walk = observers_;
    for (CSyncObserver<T>* observer : walk) {
      if (std::find(observers_.begin(), observers_.end(), observer) == observers_.end()) continue;
      observer->Update(value, this);
    }
  }

 private:
  CSyncLock lock_;
  std::vector<CSyncObserver<T>*> observers_;
};
