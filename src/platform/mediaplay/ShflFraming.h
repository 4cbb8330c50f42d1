#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// A FourCC as it lies in memory: the first character in the lowest byte.
constexpr std::uint32_t shflFourCc(char a, char b, char c, char d) {
  return static_cast<std::uint32_t>(static_cast<unsigned char>(a)) |
         static_cast<std::uint32_t>(static_cast<unsigned char>(b)) << 8 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(c)) << 16 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(d)) << 24;
}

// The SHFL stream framing in which one media frame reaches the playback layer: a 44-byte stream
// head, a 24-byte frame head, an optional 12-byte frame info, the payload and padding to four
// bytes, all little-endian. The writer and every reader take the offsets from here, so they
// cannot disagree about where a field sits.
class ShflFraming {
 public:
  static constexpr std::uint32_t kMagic = 0x4C464853;  // "SHFL"
  static constexpr std::size_t kStreamHeadSize = 44;
  static constexpr std::size_t kFrameHeadSize = 24;
  static constexpr std::size_t kFrameInfoSize = 12;
  static constexpr std::size_t kStreamKindOffset = 6;
  static constexpr std::size_t kInfoFlagOffset = 7;
  static constexpr std::size_t kBlockSizeOffset = 24;
  static constexpr std::size_t kFrameHeadOffset = kStreamHeadSize;
  static constexpr std::size_t kFrameInfoOffset = kStreamHeadSize + kFrameHeadSize;
  // Stream kinds whose buffers carry the payload right behind the stream head.
  static constexpr std::uint8_t kBareStreamKindFirst = 11;
  static constexpr std::uint8_t kBareStreamKindLast = 12;
  // A frame larger than this is refused by writer and reader alike.
  static constexpr std::uint32_t kMaxPayload = 16u << 20;

  enum FrameType : std::uint8_t { kVideo = 0, kAudio = 1 };
  // Audio codec ids of the frame info.
  static constexpr std::uint16_t kAudioCodecAlaw = 3;
  static constexpr std::uint16_t kAudioCodecUlaw = 7;

  static constexpr std::uint32_t kFourCcH264 = shflFourCc('H', '2', '6', '4');
  static constexpr std::uint32_t kFourCcHevc = shflFourCc('H', 'E', 'V', 'C');
  static constexpr std::uint32_t kFourCcMjpeg = shflFourCc('M', 'J', 'P', 'G');

  struct Frame {
    std::uint8_t streamKind = 0;
    FrameType type = kVideo;
    bool hasInfo = false;
    // Video info.
    std::uint32_t fourCc = 0;
    std::uint16_t width = 0;
    std::uint16_t height = 0;
    // Audio info.
    std::uint16_t audioCodec = 0;
    std::uint16_t bitsPerSample = 0;
    std::uint16_t sampleRate = 0;
    std::uint64_t fileTime = 0;  // 100-ns units since 1601, UTC
    const std::uint8_t* payload = nullptr;
    std::uint32_t payloadLength = 0;
  };

  // One whole buffer for the frame (hasInfo, type, info fields, fileTime and the payload are
  // taken from it); empty when the payload is over kMaxPayload.
  static std::vector<std::uint8_t> build(const Frame& frame, const std::uint8_t* payload, std::size_t length);
  // Reads a buffer; false unless the magic, the heads and the payload all lie inside it. The
  // frame's payload then points into data.
  static bool parse(const std::uint8_t* data, std::size_t length, Frame& out);
  // The current system time as a FILETIME.
  static std::uint64_t fileTimeNow();
};
