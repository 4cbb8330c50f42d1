#pragma once

#include <cstdint>
#include <string>
#include <vector>

// A short H.264 clip a simulated camera sends on the framed path, encoded once per process by
// GStreamer's x264 (gst-launch-1.0, as the cameras' RTSP live views are), cut into access units.
class SimVideoClip {
 public:
  static constexpr int kWidth = 640;
  static constexpr int kHeight = 360;
  static constexpr int kFrames = 50;
  static constexpr int kKeyInterval = 25;

  struct Unit {
    std::string data;  // Annex B, the access unit delimiter included
    bool keyFrame = false;
  };

  // The clip's units, made at the first call; empty when GStreamer could not make it.
  static const std::vector<Unit>& h264();
  // Annex B bytes cut at each access unit delimiter.
  static std::vector<Unit> split(const std::string& stream);
};
