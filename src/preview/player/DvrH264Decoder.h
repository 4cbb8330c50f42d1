#pragma once

#include "preview/player/LibavVideoCodec.h"

// The H.264 codec over libavcodec, made for every decode type other than MJPEG and H.265.
// Called on the player's decode thread only.
class DvrH264Decoder : public LibavVideoCodec {
 public:
  explicit DvrH264Decoder(int threadCount) : LibavVideoCodec(Kind::kH264, threadCount) {}
};
