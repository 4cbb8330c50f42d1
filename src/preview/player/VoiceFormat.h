#pragma once

#include <cstdint>

// The audio format record beside the picture format records: what a voice stream decodes to.
inline constexpr std::uint16_t kWaveFormatPcm = 1;

struct WAVEFORMATEX {
  std::uint16_t wFormatTag = 0;
  std::uint16_t nChannels = 0;
  std::uint32_t nSamplesPerSec = 0;
  std::uint32_t nAvgBytesPerSec = 0;
  std::uint16_t nBlockAlign = 0;
  std::uint16_t wBitsPerSample = 0;
  std::uint16_t cbSize = 0;
};
