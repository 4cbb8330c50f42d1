#pragma once

#include "preview/player/LibavVideoCodec.h"

// The H.265 codec, over libavcodec. Called on the player's decode thread only.
class CHisi_VideoCodecH265 : public LibavVideoCodec {
 public:
  explicit CHisi_VideoCodecH265(int threadCount) : LibavVideoCodec(Kind::kH265, threadCount) {}
};
