/*
 * Builds RTP packets from plain fields and wraps them in RTSP's four-byte interleaved frame. A
 * test fills in an RtpTestPacket, turns it into wire bytes with bytes(), hands those to
 * interleave() with a channel number, and may join several results with concat().
 */
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Builds the RTP packets and interleaved bytes the depacketizer tests feed.
struct RtpTestPacket {
  std::uint16_t sequence = 0;
  std::uint32_t timestamp = 0;
  bool marker = false;
  std::vector<std::uint8_t> payload;
  std::uint8_t payloadType = 96;
  int csrcCount = 0;
  int extensionWords = -1;  // -1: no header extension
  int padding = 0;

  std::vector<std::uint8_t> bytes() const {
    std::vector<std::uint8_t> out;
    // csrcCount goes unmasked into the low four bits, so it must stay within 0 to 15. With padding
    // and one CSRC the byte is 0x80 | 0x20 | 1 = 0xA1.
    out.push_back(
        static_cast<std::uint8_t>(0x80 | (padding ? 0x20 : 0) | (extensionWords >= 0 ? 0x10 : 0) | csrcCount));
    out.push_back(static_cast<std::uint8_t>((marker ? 0x80 : 0) | payloadType));
    out.push_back(static_cast<std::uint8_t>(sequence >> 8));
    out.push_back(static_cast<std::uint8_t>(sequence));
    for (int i = 3; i >= 0; --i) out.push_back(static_cast<std::uint8_t>(timestamp >> (8 * i)));
    out.insert(out.end(), {0x11, 0x22, 0x33, 0x44});
    for (int i = 0; i < csrcCount * 4; ++i) out.push_back(0xCC);
    if (extensionWords >= 0) {
      out.insert(out.end(), {0xBE, 0xDE, 0, static_cast<std::uint8_t>(extensionWords)});
      for (int i = 0; i < extensionWords * 4; ++i) out.push_back(0xEE);
    }
    out.insert(out.end(), payload.begin(), payload.end());
    // The last padding byte holds the count, itself included: padding 4 gives 0, 0, 0, 4.
    if (padding) {
      for (int i = 1; i < padding; ++i) out.push_back(0);
      out.push_back(static_cast<std::uint8_t>(padding));
    }
    return out;
  }
};

inline std::vector<std::uint8_t> interleave(std::uint8_t channel, const std::vector<std::uint8_t>& packet) {
  // The length field has 16 bits, high byte first, so a packet must stay below 65536 bytes.
  std::vector<std::uint8_t> out = {'$', channel, static_cast<std::uint8_t>(packet.size() >> 8),
                                   static_cast<std::uint8_t>(packet.size())};
  out.insert(out.end(), packet.begin(), packet.end());
  return out;
}

inline std::vector<std::uint8_t> bytesOf(const std::string& text) { return {text.begin(), text.end()}; }

inline std::vector<std::uint8_t> concat(std::initializer_list<std::vector<std::uint8_t>> parts) {
  std::vector<std::uint8_t> out;
  for (const auto& part : parts) out.insert(out.end(), part.begin(), part.end());
  return out;
}
