#pragma once

#include "device/framed/FrameSink.h"

class AVPlayer;

// Hands the frames of a camera logged in over the framed protocol to the player: the device's
// frame record becomes the player's. Called on the device link's receive thread.
class PlayerFrameSink : public FrameSink {
 public:
  explicit PlayerFrameSink(AVPlayer& player) : player_(player) {}
  void inputFrame(const void* data, int length) override;

 private:
  AVPlayer& player_;
};
