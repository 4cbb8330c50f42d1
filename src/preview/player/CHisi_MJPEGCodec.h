#pragma once

#include "preview/player/LibavVideoCodec.h"

// The MJPEG codec, over libavcodec. Called on the player's decode thread only.
class CHisi_MJPEGCodec : public LibavVideoCodec {
 public:
  explicit CHisi_MJPEGCodec(int threadCount) : LibavVideoCodec(Kind::kMjpeg, threadCount) {}
};
