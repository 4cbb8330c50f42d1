// Feeds arbitrary bytes to the decoder's front: the access-unit split and the frame queue.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "preview/player/AccessUnitSplitter.h"
#include "preview/player/VideoFrameQueue.h"

// The first two bytes are settings, the rest is the stream: 0x01 0x0D picks H.265 and a queue
// limit of 1 + 13 % 12 = 2. A broken rule ends in abort, which the fuzzer reports as a crash.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const auto codec = (data[0] & 1) ? AccessUnitSplitter::Codec::kH265 : AccessUnitSplitter::Codec::kH264;
  const std::size_t limit = 1 + (data[1] % 12);
  data += 2;
  size -= 2;
  const long first = AccessUnitSplitter::findAccessUnit(codec, data, size);
  if (first != AccessUnitSplitter::kNoEnd && (first <= 0 || static_cast<std::size_t>(first) > size)) std::abort();

  VideoFrameQueue queue(limit);
  std::size_t covered = 0;
  std::size_t index = 0;
  for (const AccessUnitSplitter::Unit& unit : AccessUnitSplitter::split(codec, data, size)) {
    if (unit.length == 0 || unit.offset + unit.length > size) std::abort();
    // Units must join without gap or overlap: one at offset 3 with length 10 has to be followed by
    // one at 13. Only the first may start past 0.
    if (covered != 0 && unit.offset != covered) std::abort();
    covered = unit.offset + unit.length;
    _input_frameInfo record;
    // Some records of other kinds among the video frames, chosen by the data.
    record.frameKind = (data[unit.offset] & 0x30) == 0x30 ? kFrameKindPassThrough : kFrameKindVideo;
    record.keyFrame = unit.keyFrame ? 1 : 0;
    record.data = data + unit.offset;
    record.dataLength = static_cast<std::uint32_t>(unit.length);
    record.headerWord64 = index++;
    queue.push(record);
    // One entry above the limit is accepted here.
    if (queue.size() > limit + 1) std::abort();
    VideoFrameQueue::Entry entry;
    // index is already raised, so a pop follows units 3, 6, 9 and so on, mixing taking with
    // filling.
    if ((index % 3) == 0 && queue.pop(entry) && entry.data.size() != entry.record.dataLength) std::abort();
  }
  VideoFrameQueue::Entry entry;
  std::uint64_t last = 0;
  bool any = false;
  // Numbers must rise but may skip, as entries can have left earlier: 2, 5, 6 passes.
  while (queue.pop(entry)) {
    // The queue keeps the order of arrival.
    if (any && entry.record.headerWord64 <= last) std::abort();
    last = entry.record.headerWord64;
    any = true;
  }
  return 0;
}
