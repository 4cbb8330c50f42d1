#pragma once

#include <algorithm>
#include <condition_variable>
#include <list>
#include <mutex>
#include <thread>
#include <utility>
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
  // Called when a synchronised observable goes away while the observer is still listed, on the
  // thread that destroys it; the observer is no longer listed then.
  virtual void OnDetached(CObservable<T>* /*source*/) {}
};

// Attach, detach and notification may run on different threads at once, and an observer may
// attach or detach (itself or another) from inside Update. A walk calls the observers listed when
// it began that are still listed when their turn comes. A detach on another thread waits for a
// call of that observer already under way, so the observer may go once Detach has returned; a
// detach from inside the observer's own Update does not wait for itself.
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
    std::unique_lock guard(mutex_);
    const auto it = std::find(observers_.begin(), observers_.end(), observer);
    if (it != observers_.end()) observers_.erase(it);
    const std::thread::id self = std::this_thread::get_id();
    callEnded_.wait(guard, [&] {
      return std::none_of(calling_.begin(), calling_.end(),
                          [&](const Call& call) { return call.first == observer && call.second != self; });
    });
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
    const std::thread::id self = std::this_thread::get_id();
    for (CObserver<T>* observer : walk) {
      {
        std::lock_guard guard(mutex_);
        if (std::find(observers_.begin(), observers_.end(), observer) == observers_.end()) continue;
        calling_.emplace_back(observer, self);
      }
      // Ends the call's entry however Update leaves.
      struct CallEnd {
        CObservable* owner;
        Call call;
        ~CallEnd() {
          {
            std::lock_guard guard(owner->mutex_);
            const auto it = std::find(owner->calling_.begin(), owner->calling_.end(), call);
            if (it != owner->calling_.end()) owner->calling_.erase(it);
          }
          owner->callEnded_.notify_all();
        }
      } end{this, Call(observer, self)};
      observer->Update(payload, this);
    }
  }

 protected:
  bool isAttached(CObserver<T>* observer) const {
    std::lock_guard guard(mutex_);
    return std::find(observers_.begin(), observers_.end(), observer) != observers_.end();
  }

  using Call = std::pair<CObserver<T>*, std::thread::id>;

  mutable std::recursive_mutex mutex_;
  std::list<CObserver<T>*> observers_;
  std::vector<Call> calling_;  // the Update calls under way
  std::condition_variable_any callEnded_;
};

// The same list, with its lock held for the whole walk: an attach or detach on another thread
// waits until the walk is over, so after Detach returns there, the observer is not called again.
// Its destructor detaches every observer in turn and tells each.
template <typename T>
class CSyncObservable : public CObservable<T> {
 public:
  ~CSyncObservable() override {
    std::lock_guard guard(this->mutex_);
    while (!this->observers_.empty()) {
      CObserver<T>* observer = this->observers_.front();
      this->observers_.pop_front();
      observer->OnDetached(this);
    }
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
