#pragma once

#include <memory>

namespace zyr::detail {
class SyncState;
}

// The common part of the waitable wrappers (CSyncEvent, CSyncSemaphore, CSyncMutex), which
// WaitForSyncObjects waits for. A wrapper whose creation failed, or that was closed, holds no
// object: its operations fail and a wait for it returns zyr::kWaitFailed.
class CSyncObject {
 public:
  virtual ~CSyncObject();
  CSyncObject(const CSyncObject&) = delete;
  CSyncObject& operator=(const CSyncObject&) = delete;

  bool isValid() const;
  // Releases the object; a thread waiting for it keeps its own reference until it returns.
  void close();

 protected:
  CSyncObject() = default;
  explicit CSyncObject(std::shared_ptr<zyr::detail::SyncState> state);

  // The object, read under the hub mutex (which the caller holds).
  const std::shared_ptr<zyr::detail::SyncState>& stateLocked() const { return state_; }
  // Waits for this one object: zyr::kWaitSignalled, zyr::kWaitTimeout or zyr::kWaitFailed.
  int waitOne(int ms) const;

 private:
  friend int WaitForSyncObjects(int, CSyncObject* const*, bool, int);
  std::shared_ptr<zyr::detail::SyncState> state_;  // guarded by the hub mutex
};
