#include "platform/mediaplay/ShflFraming.h"

#include <chrono>
#include <cstring>

namespace {

void putU16(std::uint8_t* at, std::uint16_t value) {
  at[0] = static_cast<std::uint8_t>(value);
  at[1] = static_cast<std::uint8_t>(value >> 8);
}

void putU32(std::uint8_t* at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) at[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

void putU64(std::uint8_t* at, std::uint64_t value) {
  for (int i = 0; i < 8; ++i) at[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

std::uint16_t getU16(const std::uint8_t* at) { return static_cast<std::uint16_t>(at[0] | at[1] << 8); }

std::uint32_t getU32(const std::uint8_t* at) {
  return static_cast<std::uint32_t>(at[0]) | static_cast<std::uint32_t>(at[1]) << 8 |
         static_cast<std::uint32_t>(at[2]) << 16 | static_cast<std::uint32_t>(at[3]) << 24;
}

std::uint64_t getU64(const std::uint8_t* at) {
  std::uint64_t value = 0;
  for (int i = 7; i >= 0; --i) value = value << 8 | at[i];
  return value;
}

// Seconds from 1601 to 1970, in FILETIME units.
constexpr std::uint64_t kFileTimeOfUnixEpoch = 116444736000000000ull;

}  // namespace

std::vector<std::uint8_t> ShflFraming::build(const Frame& frame, const std::uint8_t* payload, std::size_t length) {
  if (length > kMaxPayload || (length && !payload)) return {};
  const std::size_t rounded = (length + 3) & ~std::size_t{3};
  const std::size_t infoSize = frame.hasInfo ? kFrameInfoSize : 0;
  const std::size_t blockSize = kFrameHeadSize + rounded + infoSize;
  std::vector<std::uint8_t> buffer(kStreamHeadSize + blockSize, 0);
  std::uint8_t* head = buffer.data();
  putU32(head, kMagic);
  head[kStreamKindOffset] = frame.streamKind;
  head[kInfoFlagOffset] = frame.hasInfo ? 1 : 0;
  putU32(head + kBlockSizeOffset, static_cast<std::uint32_t>(blockSize));

  std::uint8_t* frameHead = head + kFrameHeadOffset;
  frameHead[0] = frame.type;
  frameHead[1] = static_cast<std::uint8_t>(infoSize);
  putU32(frameHead + 4, static_cast<std::uint32_t>(length));
  putU64(frameHead + 16, frame.fileTime);

  std::uint8_t* info = head + kFrameInfoOffset;
  if (frame.hasInfo && frame.type == kVideo) {
    putU32(info + 4, frame.fourCc);
    putU16(info + 8, frame.width);
    putU16(info + 10, frame.height);
  } else if (frame.hasInfo) {
    info[1] = 1;
    putU16(info + 2, frame.audioCodec);
    putU16(info + 4, frame.bitsPerSample);
    putU16(info + 6, frame.sampleRate);
    putU32(info + 8, frame.sampleRate / 2u);
  }
  if (length) std::memcpy(info + infoSize, payload, length);
  return buffer;
}

bool ShflFraming::parse(const std::uint8_t* data, std::size_t length, Frame& out) {
  out = Frame{};
  if (!data || length < kStreamHeadSize || getU32(data) != kMagic) return false;
  out.streamKind = data[kStreamKindOffset];
  if (out.streamKind >= kBareStreamKindFirst && out.streamKind <= kBareStreamKindLast) {
    if (length - kStreamHeadSize > kMaxPayload) return false;
    out.payload = data + kStreamHeadSize;
    out.payloadLength = static_cast<std::uint32_t>(length - kStreamHeadSize);
    return true;
  }
  if (length < kFrameInfoOffset) return false;
  out.hasInfo = data[kInfoFlagOffset] != 0;
  const std::uint8_t* frameHead = data + kFrameHeadOffset;
  if (frameHead[0] > kAudio) return false;
  out.type = static_cast<FrameType>(frameHead[0]);
  const std::size_t infoSize = frameHead[1];
  const std::uint32_t payloadLength = getU32(frameHead + 4);
  out.fileTime = getU64(frameHead + 16);
  if (infoSize != 0 && infoSize != kFrameInfoSize) return false;
  if (out.hasInfo != (infoSize != 0)) return false;
  if (length < kFrameInfoOffset + infoSize || payloadLength > kMaxPayload ||
      length - kFrameInfoOffset - infoSize < payloadLength)
    return false;
  const std::uint8_t* info = data + kFrameInfoOffset;
  if (out.hasInfo && out.type == kVideo) {
    out.fourCc = getU32(info + 4);
    out.width = getU16(info + 8);
    out.height = getU16(info + 10);
  } else if (out.hasInfo) {
    out.audioCodec = getU16(info + 2);
    out.bitsPerSample = getU16(info + 4);
    out.sampleRate = getU16(info + 6);
  }
  out.payload = info + infoSize;
  out.payloadLength = payloadLength;
  return true;
}

std::uint64_t ShflFraming::fileTimeNow() {
  const auto sinceEpoch = std::chrono::system_clock::now().time_since_epoch();
  const auto units = std::chrono::duration_cast<std::chrono::microseconds>(sinceEpoch).count() * 10;
  return kFileTimeOfUnixEpoch + static_cast<std::uint64_t>(units);
}
