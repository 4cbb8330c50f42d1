// libFuzzer target: any byte stream through the message reader. The first input byte picks a
// cut size; the rest is read once whole and once in pieces, and both reads must see the same
// events. AddressSanitizer watches every write into the reader's buffers.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "device/link/SWL_MessageReader.h"

namespace {

constexpr uint32_t kCap = 64 * 1024;

struct Seen {
  SWL_MessageReader::Event event;
  uint32_t length;
  uint64_t digest;
  SWL_MessageReader::Error error;
  bool operator==(const Seen&) const = default;
};

std::vector<Seen> play(const char* data, size_t size, size_t piece) {
  SWL_MessageReader reader(kCap);
  std::vector<Seen> seen;
  size_t offset = 0;
  while (offset < size) {
    size_t used = 0;
    const size_t take = piece < size - offset ? piece : size - offset;
    const SWL_MessageReader::Event event = reader.feed(data + offset, take, &used);
    offset += used;
    if (event == SWL_MessageReader::Event::NeedMore) continue;
    Seen one{event, 0, 0, reader.error()};
    if (event == SWL_MessageReader::Event::Message) {
      const std::unique_ptr<char[]> message = reader.takeMessage(&one.length);
      if (!message || one.length > kCap) __builtin_trap();
      for (uint32_t i = 0; i < one.length; ++i)
        one.digest = one.digest * 1099511628211ULL + static_cast<uint8_t>(message[i]);
    }
    seen.push_back(one);
    if (event == SWL_MessageReader::Event::Failed) {
      if (!reader.window().empty()) __builtin_trap();
      break;
    }
  }
  return seen;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const size_t piece = 1 + data[0] % 97;
  const char* bytes = reinterpret_cast<const char*>(data + 1);
  if (play(bytes, size - 1, size) != play(bytes, size - 1, piece)) __builtin_trap();
  return 0;
}
