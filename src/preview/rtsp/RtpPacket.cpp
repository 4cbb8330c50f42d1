#include "preview/rtsp/RtpPacket.h"

bool RtpPacket::parse(const std::uint8_t* data, std::size_t length, RtpPacket& out) {
  out = RtpPacket{};
  if (!data || length < kFixedHeaderSize || (data[0] >> 6) != kVersion) return false;
  const bool padding = (data[0] & 0x20) != 0;
  const bool extension = (data[0] & 0x10) != 0;
  const std::size_t csrcCount = data[0] & 0x0F;
  out.marker = (data[1] & 0x80) != 0;
  out.payloadType = data[1] & 0x7F;
  out.sequence = static_cast<std::uint16_t>(data[2] << 8 | data[3]);
  out.timestamp = static_cast<std::uint32_t>(data[4]) << 24 | static_cast<std::uint32_t>(data[5]) << 16 |
                  static_cast<std::uint32_t>(data[6]) << 8 | data[7];
  out.ssrc = static_cast<std::uint32_t>(data[8]) << 24 | static_cast<std::uint32_t>(data[9]) << 16 |
             static_cast<std::uint32_t>(data[10]) << 8 | data[11];
  std::size_t at = kFixedHeaderSize + csrcCount * 4;
  if (at > length) return false;
  if (extension) {
    if (length - at < 4) return false;
    const std::size_t words = static_cast<std::size_t>(data[at + 2]) << 8 | data[at + 3];
    at += 4;
    if ((length - at) / 4 < words) return false;
    at += words * 4;
  }
  std::size_t end = length;
  if (padding) {
    const std::size_t pad = data[length - 1];
    if (pad == 0 || pad > end - at) return false;
    end -= pad;
  }
  out.payload = data + at;
  out.payloadLength = end - at;
  return true;
}
