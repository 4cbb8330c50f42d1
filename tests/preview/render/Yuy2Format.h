#pragma once

#include "preview/player/DecoderRecords.h"

// The format record the decoder gives the renderer for a YUY2 picture of the size.
inline BITMAPINFOHEADER yuy2Format(int width, int height) {
  BITMAPINFOHEADER format;
  format.biWidth = width;
  format.biHeight = height;
  format.biPlanes = 1;
  format.biBitCount = 16;
  format.biCompression = kFourCcYuy2;
  format.biSizeImage = static_cast<std::uint32_t>(width * height * 2);
  return format;
}
