/*
 * Interleaves separate Y, U and V planes into packed YUY2. convertBand works out which line pairs
 * belong to a band and calls packLine for each line, giving both lines of a pair the same chroma.
 * convert is the case of a single band. Bands write separate output lines and share no state, so
 * they need no lock.
 */
#include "preview/player/PlanarToYuy2.h"

#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

#if defined(__SSE2__)
// Sixteen pixels at a time: a 4K picture is packed within a frame time of the decoder.
constexpr int kPairsPerStep = 8;
#endif

void packLine(const std::uint8_t* __restrict y, const std::uint8_t* __restrict u, const std::uint8_t* __restrict v,
              std::uint8_t* __restrict out, int width) {
  // Width 21 gives 10 whole pairs: one SSE2 step takes 8, the scalar loop 2, and the odd pixel
  // goes to out + 40.
  const int pairs = width / 2;
  int x = 0;
#if defined(__SSE2__)
  // The picture is read by another thread much later: streaming stores keep it out of this
  // core's cache and save reading the target lines in first, which halves the memory traffic.
  if ((reinterpret_cast<std::uintptr_t>(out) & 15) == 0) {
    // Streaming stores fault on an address that is not 16-byte aligned; each step advances 32
    // bytes, so checking the start of the line is enough.
    for (; x + kPairsPerStep <= pairs; x += kPairsPerStep) {
      const __m128i luma = _mm_loadu_si128(reinterpret_cast<const __m128i*>(y + 2 * x));
      const __m128i chroma = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(u + x)),
                                               _mm_loadl_epi64(reinterpret_cast<const __m128i*>(v + x)));
      _mm_stream_si128(reinterpret_cast<__m128i*>(out + 4 * x), _mm_unpacklo_epi8(luma, chroma));
      _mm_stream_si128(reinterpret_cast<__m128i*>(out + 4 * x + 16), _mm_unpackhi_epi8(luma, chroma));
    }
  }
  // Serves unaligned output; after the streaming loop no full step is left for it.
  for (; x + kPairsPerStep <= pairs; x += kPairsPerStep) {
    const __m128i luma = _mm_loadu_si128(reinterpret_cast<const __m128i*>(y + 2 * x));
    const __m128i chroma = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(u + x)),
                                             _mm_loadl_epi64(reinterpret_cast<const __m128i*>(v + x)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 4 * x), _mm_unpacklo_epi8(luma, chroma));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 4 * x + 16), _mm_unpackhi_epi8(luma, chroma));
  }
#endif
  for (; x < pairs; ++x) {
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

void PlanarToYuy2::convert(const Picture& picture, std::uint8_t* out) { convertBand(picture, out, 0, 1); }

void PlanarToYuy2::convertBand(const Picture& picture, std::uint8_t* out, int band, int bandCount) {
  if (!picture.y || !picture.u || !picture.v || !out || picture.width <= 0 || picture.height <= 0) return;
  if (bandCount <= 0 || band < 0 || band >= bandCount) return;
  const std::ptrdiff_t outLine = static_cast<std::ptrdiff_t>(outputWidth(picture.width)) * 2;
  const std::ptrdiff_t chromaStep = picture.chromaStride * picture.chromaLinesPerPair;
  // Rounded up so that an odd last line counts as a pair; the wide type keeps the products below
  // from overflowing.
  const long long pairs = (picture.height + 1) / 2;
  // A band ends where the next begins, so no pair is lost or done twice: 7 lines make 4 pairs,
  // which 3 bands split as 0-1, 1-2 and 2-4 (end excluded). With more bands than pairs some bands
  // are empty.
  const int firstPair = static_cast<int>(pairs * band / bandCount);
  const int endPair = static_cast<int>(pairs * (band + 1) / bandCount);
  const std::uint8_t* u = picture.u + chromaStep * firstPair;
  const std::uint8_t* v = picture.v + chromaStep * firstPair;
  for (int line = 2 * firstPair; line < 2 * endPair && line < picture.height; line += 2) {
    const std::uint8_t* y = picture.y + picture.yStride * line;
    std::uint8_t* o = out + outLine * line;
    packLine(y, u, v, o, picture.width);
    if (line + 1 < picture.height) packLine(y + picture.yStride, u, v, o + outLine, picture.width);
    u += chromaStep;
    v += chromaStep;
  }
#if defined(__SSE2__)
  // Streaming stores are weakly ordered: the fence puts them before any later store of this
  // thread, such as the one that reports the band as done.
  _mm_sfence();
#endif
}
