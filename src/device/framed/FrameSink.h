#pragma once

// Where a camera wrapper delivers its media frames; the live preview's player implements it.
class FrameSink {
 public:
  virtual ~FrameSink() = default;
  // data: a FRAME_INFO record when length is -1, valid only during the call. Called on the
  // device link's receive thread.
  virtual void inputFrame(const void* data, int length) = 0;
};
