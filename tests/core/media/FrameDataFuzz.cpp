// Feeds arbitrary bytes to the framed-buffer readers: every pointer they give lies inside the
// buffer, with the length they give.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "core/media/CFrameDataEx.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // An exact-size copy, so reading one byte past the end is caught.
  std::vector<std::uint8_t> bytes(data, data + size);
  CFrameDataEx frame(bytes.data(), static_cast<std::uint32_t>(bytes.size()), size % 2 == 0);
  const std::uint8_t* begin = frame.GetData();
  const std::uint8_t* end = begin + frame.GetLength();
  if (const std::uint8_t* payload = frame.GetPayload()) {
    if (payload < begin || payload > end) std::abort();
    if (payload + frame.GetPayloadLength() > end) std::abort();
    volatile std::uint32_t sum = 0;
    for (std::uint32_t i = 0; i < frame.GetPayloadLength(); ++i) sum = sum + payload[i];
  } else if (frame.GetPayloadLength() != 0) {
    std::abort();
  }
  if (const std::uint8_t* info = frame.GetFrameInfo()) {
    if (info < begin || info + frame.GetFrameHead()[1] > end) std::abort();
  }
  std::uint8_t head[CFrameDataEx::kFrameHeadSize];
  if (frame.CopyFrameHead(head) != (frame.GetFrameHead() != nullptr)) std::abort();
  frame.GetHeadField();
  frame.GetStreamKind();
  frame.GetInfoFlag();
  frame.GetFrameType();
  return 0;
}
