#pragma once

#include <cstdint>

// A media frame as a camera link hands it to the player, field for field the device layer's own
// frame record (the session code that joins the two passes it over). The record and its data
// belong to the caller and live only for the call.
struct PlayerFrameInfo {
  std::uint32_t channel = 0;    // the player uses the low byte
  std::uint32_t mediaKind = 0;  // 0 video, 1 audio
  std::uint32_t keyFrame = 0;
  std::uint32_t reserved = 0;
  std::uint32_t timeSeconds = 0;
  std::uint32_t dataLength = 0;
  std::uint64_t timeMicroseconds = 0;
  std::uint64_t headerWord64 = 0;
  std::uint32_t headerWord32 = 0;
  std::uint32_t decodeType = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  const std::uint8_t* data = nullptr;
  std::uint32_t reserved2 = 0;
};
