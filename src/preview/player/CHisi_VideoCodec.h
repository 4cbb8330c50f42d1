#pragma once

#include "preview/player/LibavVideoCodec.h"

// A second H.264 codec over libavcodec, offered beside DvrH264Decoder and never made by the
// decoder. Called on the player's decode thread only.
class CHisi_VideoCodec : public LibavVideoCodec {
 public:
  explicit CHisi_VideoCodec(int threadCount) : LibavVideoCodec(Kind::kH264, threadCount) {}
};
