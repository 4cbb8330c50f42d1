// libFuzzer target: the data of a media frame message as a framed link delivers it (the message
// reader has its own target). The first input bytes choose the link's mode (encryption, the
// device number its key is made from, the login's audio word); the rest is the message data. A
// frame is taken only when its own length lies inside the message, and it holds exactly that
// many bytes; without encryption they are the message's, with it only the head is deciphered.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "device/framed/CNetDVSDevice.h"
#include "device/framed/NetProtocol.h"

namespace {

constexpr std::size_t kModeSize = 9;

void check(bool promise) {
  if (!promise) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < kModeSize) return 0;
  const bool encryption = (data[0] & 1) != 0;
  const std::uint32_t deviceNumber = netLoad32(data + 1);
  const std::uint32_t audioWord = netLoad32(data + 5);
  // An exact-size copy, so that a read one byte past the message is caught.
  const std::vector<std::uint8_t> message(data + kModeSize, data + size);

  std::vector<std::uint8_t> frame{1, 2, 3};
  FRAME_INFO info;
  info.channel = 7;
  const bool taken =
      CNetDVSDevice::DecodeMediaFrame(message.data(), message.size(), encryption, deviceNumber, audioWord, frame, info);
  if (message.size() < FRAME_HEADER::kSize) {
    check(!taken && frame.empty());
    return 0;
  }
  const FRAME_HEADER header = FRAME_HEADER::decode(message.data());
  std::uint8_t encoded[FRAME_HEADER::kSize] = {};
  header.encode(encoded);
  const FRAME_HEADER again = FRAME_HEADER::decode(encoded);
  check(again.kind == header.kind && again.dataLength == header.dataLength &&
        again.timeMicroseconds == header.timeMicroseconds && again.word8 == header.word8);

  const bool media = header.kind == FRAME_HEADER::kVideo || header.kind == FRAME_HEADER::kAudio;
  if (!media) {
    check(taken && frame.empty() && info.data == nullptr);
    return 0;
  }
  const bool fits = header.dataLength <= message.size() - FRAME_HEADER::kSize;
  if (!fits) {
    check(!taken && frame.empty());
    return 0;
  }
  if (!taken) {
    // Only a head that does not decipher is refused.
    check(encryption);
    return 0;
  }
  check(frame.size() == header.dataLength && info.dataLength == header.dataLength);
  check(info.data == frame.data() && info.mediaKind == header.kind && info.channel == 0);
  const auto body = message.begin() + FRAME_HEADER::kSize;
  const bool deciphered = encryption && (header.kind != FRAME_HEADER::kVideo || header.byte3 != 0);
  const std::size_t head =
      deciphered ? std::min<std::size_t>(CNetDVSDevice::kEncryptedFrameHead, frame.size() / 16 * 16) : 0;
  check(std::equal(frame.begin() + static_cast<std::ptrdiff_t>(head), frame.end(),
                   body + static_cast<std::ptrdiff_t>(head)));
  return 0;
}
