#pragma once

#include <QImage>
#include <cstdint>

#include "preview/render/RenderRecords.h"

class VideoPresentTarget;

// The play windows by their handle: the player gets only a window handle, the view that owns the
// window registers itself under it. A picture for a handle nobody holds is dropped. Any thread;
// once detach has returned, no present reaches the target any more, so it may go.
class VideoWindowRegistry {
 public:
  static void attach(std::uintptr_t window, VideoPresentTarget* target);
  static void detach(std::uintptr_t window, VideoPresentTarget* target);
  // False when no target holds the window. Called on the render thread.
  static bool present(std::uintptr_t window, const QImage& picture, const PresentInfo& info);
};
