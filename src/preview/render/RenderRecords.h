#pragma once

#include <cstdint>
#include <functional>

class QPainter;

// A rectangle as the player and the renderers pass it: left, top, right, bottom (right and
// bottom exclusive).
struct RECT {
  std::int32_t left = 0;
  std::int32_t top = 0;
  std::int32_t right = 0;
  std::int32_t bottom = 0;

  std::int32_t width() const { return right - left; }
  std::int32_t height() const { return bottom - top; }
  bool empty() const { return right <= left || bottom <= top; }
  friend bool operator==(const RECT&, const RECT&) = default;
};

// What the renderer draws overlays with: a painter over the composed picture, in the place of a
// device context. Called on the render thread.
using DrawCallback = std::function<void(QPainter* painter, const RECT& rect)>;
using ChannelDrawCallback = std::function<void(int channel, QPainter* painter, const RECT& rect)>;

// Told with each presented picture: the newest picture in it and when the decode thread handed
// that picture over (steady clock, nanoseconds).
struct PresentInfo {
  int channel = 0;
  std::uint64_t timeMicroseconds = 0;
  std::int64_t queuedAtNs = 0;
  std::uint64_t sequence = 0;  // counts the presented pictures of the renderer
};
