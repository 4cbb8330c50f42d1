#pragma once

template <typename T>
class CSyncObservable;

// An observer of a CSyncObservable: told each value, and told when the observable goes away
// while it is still attached.
template <typename T>
class CSyncObserver {
 public:
  virtual ~CSyncObserver() = default;
  // Called on the notifying thread, under the observable's lock.
  virtual void Update(T value, CSyncObservable<T>* source) = 0;
  // Called on the thread that destroys the observable; the observer is no longer listed.
  virtual void OnDetached(CSyncObservable<T>* /*source*/) {}
};
