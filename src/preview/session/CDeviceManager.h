#pragma once

#include <cstdint>
#include <mutex>

#include "core/sync/Observer.h"
#include "preview/session/SessionRecords.h"

// The session manager of the live preview: one per process. It tells its observers of preview
// and device operations on the thread that ran them, never on the GUI thread.
class CDeviceManager : public CSyncObservable<MOVANTA::CFG_BLOCK_DATA> {
 public:
  // Created on first use; callers keep the pointer and never delete it.
  static CDeviceManager* GetInstance();

  // Stops a running preview and tells kind 1; harmless when none runs. Any thread.
  void StopPreview();
  // Stops the player and the stream client for good; once, at shut-down, after StopPreview.
  void ShutdownPreview();
  // The window the picture is drawn into and its size; called on every resize of the view.
  void SetPlayWindow(std::uintptr_t window, int left, int top, int width, int height);

  struct PlayWindow {
    std::uintptr_t window = 0;
    int left = 0, top = 0, width = 0, height = 0;
  };

 private:
  CDeviceManager() = default;
  void notify(std::int32_t kind, const char* mac, const char* ip, bool hasValue, std::int32_t value);

  mutable std::mutex mutex_;
  PlayWindow playWindow_;
  bool previewing_ = false;
  bool shutDown_ = false;
};
