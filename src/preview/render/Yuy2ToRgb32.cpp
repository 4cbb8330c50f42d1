#include "preview/render/Yuy2ToRgb32.h"

#include <algorithm>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// The equations' factors in units of 1/64: enough for a picture on screen, and every sum stays
// within 16 bits.
constexpr int kShift = 6;
constexpr int kRound = 1 << (kShift - 1);
constexpr int kRedFromV = 90;    // 1.4075
constexpr int kGreenFromU = 22;  // 0.3455
constexpr int kGreenFromV = 46;  // 0.7169
constexpr int kBlueFromU = 114;  // 1.779
constexpr int kChromaZero = 128;

std::uint32_t pixel(int y, int u, int v) {
  const int luma = y << kShift;
  const int r = std::clamp((luma + kRedFromV * v + kRound) >> kShift, 0, 255);
  const int g = std::clamp((luma - kGreenFromU * u - kGreenFromV * v + kRound) >> kShift, 0, 255);
  const int b = std::clamp((luma + kBlueFromU * u + kRound) >> kShift, 0, 255);
  return 0xFF000000u | static_cast<std::uint32_t>(r) << 16 | static_cast<std::uint32_t>(g) << 8 |
         static_cast<std::uint32_t>(b);
}

void convertLine(const std::uint8_t* src, std::uint32_t* dst, int width) {
  int x = 0;
#if defined(__SSE2__)
  const __m128i lowBytes = _mm_set1_epi16(0x00FF);
  const __m128i chromaZero = _mm_set1_epi16(kChromaZero);
  const __m128i round = _mm_set1_epi16(kRound);
  const __m128i redFromV = _mm_set1_epi16(kRedFromV);
  const __m128i greenFromU = _mm_set1_epi16(kGreenFromU);
  const __m128i greenFromV = _mm_set1_epi16(kGreenFromV);
  const __m128i blueFromU = _mm_set1_epi16(kBlueFromU);
  const __m128i alpha = _mm_set1_epi8(static_cast<char>(0xFF));
  for (; x + 8 <= width; x += 8) {
    const __m128i in = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 2 * x));
    const __m128i luma = _mm_slli_epi16(_mm_and_si128(in, lowBytes), kShift);
    const __m128i chroma = _mm_sub_epi16(_mm_srli_epi16(in, 8), chromaZero);  // U0 V0 U1 V1 ...
    const __m128i u =
        _mm_shufflehi_epi16(_mm_shufflelo_epi16(chroma, _MM_SHUFFLE(2, 2, 0, 0)), _MM_SHUFFLE(2, 2, 0, 0));
    const __m128i v =
        _mm_shufflehi_epi16(_mm_shufflelo_epi16(chroma, _MM_SHUFFLE(3, 3, 1, 1)), _MM_SHUFFLE(3, 3, 1, 1));
    const __m128i base = _mm_add_epi16(luma, round);
    const __m128i r = _mm_srai_epi16(_mm_add_epi16(base, _mm_mullo_epi16(v, redFromV)), kShift);
    const __m128i g = _mm_srai_epi16(
        _mm_sub_epi16(_mm_sub_epi16(base, _mm_mullo_epi16(u, greenFromU)), _mm_mullo_epi16(v, greenFromV)), kShift);
    const __m128i b = _mm_srai_epi16(_mm_add_epi16(base, _mm_mullo_epi16(u, blueFromU)), kShift);
    const __m128i r8 = _mm_packus_epi16(r, r);
    const __m128i g8 = _mm_packus_epi16(g, g);
    const __m128i b8 = _mm_packus_epi16(b, b);
    const __m128i bg = _mm_unpacklo_epi8(b8, g8);
    const __m128i ra = _mm_unpacklo_epi8(r8, alpha);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + x), _mm_unpacklo_epi16(bg, ra));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + x + 4), _mm_unpackhi_epi16(bg, ra));
  }
#endif
  for (; x + 1 < width; x += 2) {
    const std::uint8_t* p = src + 2 * x;
    const int u = p[1] - kChromaZero;
    const int v = p[3] - kChromaZero;
    dst[x] = pixel(p[0], u, v);
    dst[x + 1] = pixel(p[2], u, v);
  }
}

}  // namespace

void Yuy2ToRgb32::convertBand(const std::uint8_t* src, std::ptrdiff_t srcStride, int width, int height,
                              std::uint8_t* dst, std::ptrdiff_t dstStride, int band, int bandCount) {
  if (!src || !dst || width <= 0 || height <= 0 || bandCount <= 0 || band < 0 || band >= bandCount) return;
  const long long lines = height;
  const int first = static_cast<int>(lines * band / bandCount);
  const int end = static_cast<int>(lines * (band + 1) / bandCount);
  for (int line = first; line < end; ++line) {
    convertLine(src + srcStride * line, reinterpret_cast<std::uint32_t*>(dst + dstStride * line), width);
  }
}
