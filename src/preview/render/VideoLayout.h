#pragma once

#include "preview/render/RenderRecords.h"

class VideoRender;

// Gives each channel its part of the renderer's rectangle: with two channels each takes a half,
// otherwise channel 0 takes the whole rectangle. Called on the render thread and the decode
// thread; it reads only the renderer's rectangle and channel count.
class VideoLayout {
 public:
  explicit VideoLayout(VideoRender* render) : render_(render) {}
  virtual ~VideoLayout() = default;

  // False without a renderer, and for a channel the layout has no place for.
  virtual bool getChannelRect(int channel, RECT* out);
  virtual bool singleRect(int channel, const RECT& rect, RECT* out);
  virtual bool halfRect(int channel, const RECT& rect, RECT* out);

 private:
  VideoRender* render_;
};
