#pragma once

#include <QImage>

#include "preview/render/RenderRecords.h"

// Where a renderer hands its composed pictures: the preview view implements it. Called on the
// render thread; it must only take the picture (implicitly shared) and return, never wait for
// the GUI thread.
class VideoPresentTarget {
 public:
  virtual ~VideoPresentTarget() = default;
  virtual void presentFrame(const QImage& picture, const PresentInfo& info) = 0;
};
