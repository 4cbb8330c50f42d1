#include "preview/player/PlanarToYuy2.h"

namespace {

void packLine(const std::uint8_t* __restrict y, const std::uint8_t* __restrict u, const std::uint8_t* __restrict v,
              std::uint8_t* __restrict out, int width) {
  const int pairs = width / 2;
  for (int x = 0; x < pairs; ++x) {
    out[4 * x] = y[2 * x];
    out[4 * x + 1] = u[x];
    out[4 * x + 2] = y[2 * x + 1];
    out[4 * x + 3] = v[x];
  }
  if (width & 1) {
    std::uint8_t* last = out + 4 * pairs;
    last[0] = y[width - 1];
    last[1] = u[pairs];
    last[2] = y[width - 1];
    last[3] = v[pairs];
  }
}

}  // namespace

void PlanarToYuy2::convert(const Picture& picture, std::uint8_t* out) {
  if (!picture.y || !picture.u || !picture.v || !out || picture.width <= 0 || picture.height <= 0) return;
  const std::ptrdiff_t outLine = static_cast<std::ptrdiff_t>(outputWidth(picture.width)) * 2;
  const std::uint8_t* u = picture.u;
  const std::uint8_t* v = picture.v;
  const std::ptrdiff_t chromaStep = picture.chromaStride * picture.chromaLinesPerPair;
  for (int line = 0; line < picture.height; line += 2) {
    const std::uint8_t* y = picture.y + picture.yStride * line;
    std::uint8_t* o = out + outLine * line;
    packLine(y, u, v, o, picture.width);
    if (line + 1 < picture.height) packLine(y + picture.yStride, u, v, o + outLine, picture.width);
    u += chromaStep;
    v += chromaStep;
  }
}
