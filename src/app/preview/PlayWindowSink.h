#pragma once

#include <QtGlobal>

// Where the preview view hands its native window and size, so the renderer draws the live picture
// into it. The session manager implements it; the view only knows this interface. Called on the
// GUI thread, at the view's first layout and at every change of its size.
class PlayWindowSink {
 public:
  virtual ~PlayWindowSink() = default;
  virtual void SetPlayWindow(quintptr window, int left, int top, int width, int height) = 0;
};
