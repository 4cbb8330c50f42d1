// libFuzzer: any bytes as an encoding block from a device. A block the reader takes must write
// back to the same bytes (but for the head's third word), and every resolution entry in it must decode within its 68
// bytes.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "pages/code/StreamEncodingBlock.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<StreamEncodingBlock::Item> items;
  if (StreamEncodingBlock::read(data, size, items) != StreamEncodingBlock::ReadResult::kOk) return 0;
  const std::vector<std::uint8_t> again = StreamEncodingBlock::write(items);
  // The head's third word is not read: the writer always puts 1 there.
  if (again.size() != size || !std::equal(again.begin(), again.begin() + 8, data) ||
      !std::equal(again.begin() + 12, again.end(), data + 12))
    std::abort();
  for (const auto& item : items) {
    for (std::size_t i = 0; i < item.count; ++i) (void)item.value(i);
    if (item.id != StreamEncodingBlock::kResolutionCaps) continue;
    for (std::size_t i = 0; i < item.count; ++i) {
      const auto entry = StreamEncodingBlock::ResolutionEntry::decode(item.data.data() + i * item.elementSize);
      if (entry.name.size() >= StreamEncodingBlock::ResolutionEntry::kNameSize) std::abort();
      (void)entry.ratesFor("H265").size();
    }
  }
  return 0;
}
