#pragma once

#include "preview/player/PlanarToYuy2.h"

extern "C" {
#include <libavutil/frame.h>
}

// The planes of a decoded planar picture as PlanarToYuy2 reads them; chromaLinesPerPair as
// PlanarToYuy2::Picture has it (1 for 4:2:0, 2 for 4:2:2).
inline PlanarToYuy2::Picture planarPictureOf(const AVFrame& frame, int chromaLinesPerPair) {
  PlanarToYuy2::Picture planar;
  planar.y = frame.data[0];
  planar.u = frame.data[1];
  planar.v = frame.data[2];
  planar.yStride = frame.linesize[0];
  planar.chromaStride = frame.linesize[1];
  planar.width = frame.width;
  planar.height = frame.height;
  planar.chromaLinesPerPair = chromaLinesPerPair;
  return planar;
}
