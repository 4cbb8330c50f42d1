#pragma once

#include <algorithm>
#include <list>
#include <mutex>
#include <vector>

// The observer templates over a payload type. An observable keeps a list of observers it does not
// own; attaching twice keeps one entry (moved to the end); notification hands each observer a
// copy of the payload.

template <typename T>
class CObservable;

template <typename T>
class CObserver {
 public:
  virtual ~CObserver() = default;
  // Called on the notifying thread.
  virtual void Update(T /*payload*/, CObservable<T>* /*source*/) {}
};

// Attach, detach and notification may run on different threads at once, and an observer may
// attach or detach (itself or another) from inside Update. A walk calls the observers listed when
// it began that are still listed when their turn comes. A detach on another thread does not wait
// for a call already under way: stop the notifying thread before an observer goes away.
template <typename T>
class CObservable {
 public:
  virtual ~CObservable() = default;

  void Attach(CObserver<T>* observer) {
    if (!observer) return;
    std::lock_guard guard(mutex_);
    observers_.remove(observer);
    observers_.push_back(observer);
  }
  void Detach(CObserver<T>* observer) {
    std::lock_guard guard(mutex_);
    const auto it = std::find(observers_.begin(), observers_.end(), observer);
    if (it != observers_.end()) observers_.erase(it);
  }
  std::size_t ObserverCount() const {
    std::lock_guard guard(mutex_);
    return observers_.size();
  }

  void NotifyObservers(T payload) {
    std::vector<CObserver<T>*> walk;
    {
      std::lock_guard guard(mutex_);
      walk.assign(observers_.begin(), observers_.end());
    }
    for (CObserver<T>* observer : walk) {
      if (!isAttached(observer)) continue;
      observer->Update(payload, this);
    }
  }

 protected:
  bool isAttached(CObserver<T>* observer) const {
    std::lock_guard guard(mutex_);
    return std::find(observers_.begin(), observers_.end(), observer) != observers_.end();
  }

  mutable std::recursive_mutex mutex_;
  std::list<CObserver<T>*> observers_;
};

// The same list, with its lock held for the whole walk: an attach or detach on another thread
// waits until the walk is over, so after Detach returns there, the observer is not called again.
// Its destructor detaches every observer.
template <typename T>
class CSyncObservable : public CObservable<T> {
 public:
  ~CSyncObservable() override {
    std::lock_guard guard(this->mutex_);
    this->observers_.clear();
  }

  void NotifyObservers(T payload) {
    std::lock_guard guard(this->mutex_);
    const std::vector<CObserver<T>*> walk(this->observers_.begin(), this->observers_.end());
    for (CObserver<T>* observer : walk) {
      if (!this->isAttached(observer)) continue;
      observer->Update(payload, this);
    }
  }
};
