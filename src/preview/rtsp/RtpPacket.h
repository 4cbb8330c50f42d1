#pragma once

#include <cstddef>
#include <cstdint>

// The fixed RTP header and where the payload lies behind the CSRC list and a header extension,
// before the padding. Reads only inside the packet.
struct RtpPacket {
  static constexpr std::size_t kFixedHeaderSize = 12;
  static constexpr std::uint8_t kVersion = 2;

  bool marker = false;
  std::uint8_t payloadType = 0;
  std::uint16_t sequence = 0;
  std::uint32_t timestamp = 0;
  std::uint32_t ssrc = 0;
  const std::uint8_t* payload = nullptr;
  std::size_t payloadLength = 0;

  // False for another version, or when the CSRC list, extension or padding claim more bytes than
  // the packet holds.
  static bool parse(const std::uint8_t* data, std::size_t length, RtpPacket& out);
};
