#pragma once

#include <cstdint>
#include <vector>

// The records that pass between the player, its per-channel decoder and the renderer. They
// carry no FFmpeg type, so the queue and the access-unit splitter build without it.

// 40-byte picture format record; compression holds a FourCC (or 0 for uncompressed RGB).
struct BITMAPINFOHEADER {
  std::uint32_t biSize = 40;
  std::int32_t biWidth = 0;
  std::int32_t biHeight = 0;
  std::uint16_t biPlanes = 0;
  std::uint16_t biBitCount = 0;
  std::uint32_t biCompression = 0;
  std::uint32_t biSizeImage = 0;
  std::int32_t biXPelsPerMeter = 0;
  std::int32_t biYPelsPerMeter = 0;
  std::uint32_t biClrUsed = 0;
  std::uint32_t biClrImportant = 0;
};
static_assert(sizeof(BITMAPINFOHEADER) == 40);

constexpr std::uint32_t makeFourCc(char a, char b, char c, char d) {
  return static_cast<std::uint32_t>(static_cast<unsigned char>(a)) |
         static_cast<std::uint32_t>(static_cast<unsigned char>(b)) << 8 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(c)) << 16 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(d)) << 24;
}
inline constexpr std::uint32_t kFourCcYuy2 = makeFourCc('Y', 'U', 'Y', '2');
inline constexpr std::uint32_t kFourCcH264 = makeFourCc('H', '2', '6', '4');
inline constexpr std::uint32_t kFourCcH265 = makeFourCc('H', '2', '6', '5');
inline constexpr std::uint32_t kFourCcMjpeg = makeFourCc('I', 'J', 'P', 'G');

// Decode type a video frame carries; any value other than these two is H.264.
enum DecodeType : std::uint32_t {
  kDecodeTypeNone = 0,
  kDecodeTypeMjpeg = 2,
  kDecodeTypeH265 = 3,
};

// Frame kind of a queued record.
enum FrameKind : std::uint8_t {
  kFrameKindVideo = 0,
  kFrameKindPassThrough = 1,
  // Audio of the device stream; the decoder refuses it, so it never reaches a video codec.
  kFrameKindAudio = 2,
  kFrameKindFormat = 6,
  kFrameKindPassThroughOther = 7,
};

// Media kind of the device's frame record (0 video, 1 audio) to the frame kind of the decoder.
constexpr std::uint8_t frameKindForMedia(std::uint32_t mediaKind) {
  return mediaKind == 0 ? kFrameKindVideo : kFrameKindAudio;
}

// The leading fields both frame records share, in their order.
struct FrameRecordHeader {
  std::uint8_t channel = 0;
  std::uint8_t frameKind = kFrameKindVideo;
  std::uint8_t keyFrame = 0;
  std::uint32_t dataLength = 0;
  std::uint64_t headerWord64 = 0;
  std::uint64_t timeMicroseconds = 0;
};

// A compressed frame handed to the decoder; data belongs to the caller and lives for the call.
struct _input_frameInfo : FrameRecordHeader {
  std::uint32_t headerWord32 = 0;
  std::uint32_t decodeType = kDecodeTypeNone;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  const std::uint8_t* data = nullptr;
};

// A decoded picture (or a passed-through record). data holds dataLength bytes; a caller that
// hands the same record back keeps its buffer, so pictures of one size need no new allocation.
// width and height are the picture's own, which may change from one picture to the next.
struct _decode_frameInfo : FrameRecordHeader {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> data;
};
