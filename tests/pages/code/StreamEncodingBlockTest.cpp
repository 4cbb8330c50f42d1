// The framed protocol's encoding block: what the builder writes reads back the same, and a
// block whose lengths do not add up is refused whole, whichever length lies.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "pages/code/StreamEncodingBlock.h"

namespace {

using Block = StreamEncodingBlock;
using Bytes = std::vector<std::uint8_t>;

// The low byte goes first, so put16(b, 12 + 2, 900) stores 0x84 and then 0x03. It overwrites in
// place and never grows the vector, so both bytes must already exist.
void put16(Bytes& b, std::size_t at, std::uint16_t v) {
  b[at] = static_cast<std::uint8_t>(v);
  b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}

// The same low-byte-first order over four bytes; the shift walks 0, 8, 16, 24. The spoiling rows
// use it on the total length at offset 0 and the head count at offset 4.
void put32(Bytes& b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
}

// Gives the three rate lists different lengths on purpose: H.264 and H.265 stay short of their
// slots, while the eight MJPEG rates fill the field, so one entry exercises both ways a list can
// end.
Block::ResolutionEntry entry(std::uint32_t stream, std::uint32_t id, const char* name) {
  Block::ResolutionEntry e;
  e.streamIndex = stream;
  e.resolutionId = id;
  e.maxFrameRate = 25;
  e.name = name;
  e.h264 = {512, 1024, 2048};
  e.h265 = {256, 512};
  e.mjpeg = {1, 2, 3, 4, 5, 6, 7, 8};
  return e;
}

// A device's whole block: two resolutions, quality levels, encode masks, then the settings.
Bytes deviceBlock() {
  // The resolution caps must stay the first item, because the refusal rows reach for their head at
  // offset 12. Two entries of 68 bytes give this item 136 bytes of data.
  Block::Item caps{Block::kResolutionCaps, 2, Block::ResolutionEntry::kSize, {}};
  for (const auto& e : {entry(0, 1, "1920x1080"), entry(1, 3, "704x480")}) {
    const auto bytes = e.encode();
    caps.data.insert(caps.data.end(), bytes.begin(), bytes.end());
  }
  Block::Item levels{Block::kQualityLevels, 1, 1, {5}};
  // Two four-byte elements, low byte first, holding the masks 7 and 3.
  Block::Item masks{Block::kEncodeTypeCaps, 2, 4, {7, 0, 0, 0, 3, 0, 0, 0}};
  std::vector<Block::Item> items = {caps, levels, masks};
  std::vector<Block::Item> settings;
  // The builder returns finished bytes, not items, so its block is read back to get the eight
  // settings items. With the three above they make the eleven heads the refusal rows count on.
  const Bytes built = Block::build({{1, 25, 1, 4, 2048, 50, 1, 1}, {3, 15, 2, 3, 512, 30, 2, 0}});
  EXPECT_EQ(Block::read(built.data(), built.size(), settings), Block::ReadResult::kOk);
  items.insert(items.end(), settings.begin(), settings.end());
  return Block::write(items);
}

// Goes round twice: first a block from the builder, checked item by item, then the mixed device
// block, which holds item kinds the builder does not make here.
TEST(StreamEncodingBlock, TheBuiltBlockReadsBackAsWritten) {
  const std::vector<Block::StreamSetting> streams = {{1, 25, 1, 4, 2048, 50, Block::kEncodeH264, 1},
                                                     {3, 15, 2, 3, 512, 30, Block::kEncodeMjpeg, 0},
                                                     {5, 10, 1, 5, 256, 600, Block::kEncodeH265, 2}};
  const Bytes block = Block::build(streams);
  // The fixed part is the 12-byte block head plus eight item heads of 8 bytes, 76 in all. Each
  // stream then adds 26 bytes over the eight items, so three streams give 154.
  ASSERT_EQ(block.size(), 76u + 26u * streams.size());
  std::vector<Block::Item> items;
  ASSERT_EQ(Block::read(block.data(), block.size(), items), Block::ReadResult::kOk);
  const std::vector<std::uint16_t> order = {Block::kResolutionId, Block::kFrameRate, Block::kBitRateType,
                                            Block::kQuality,      Block::kBitRate,   Block::kGop,
                                            Block::kEncodeType,   Block::kProfile};
  // Stops here on a mismatch, because the loops below index items by position.
  ASSERT_EQ(items.size(), order.size());
  for (std::size_t i = 0; i < order.size(); ++i) {
    // The order of the items is part of the format being pinned, not just their presence.
    EXPECT_EQ(items[i].id, order[i]) << i;
    EXPECT_EQ(items[i].count, streams.size()) << i;
  }
  // The layout is by setting, not by stream: item 0 holds the resolution ids of all streams, item
  // 1 their frame rates, and element s of each item belongs to stream s.
  for (std::size_t s = 0; s < streams.size(); ++s) {
    EXPECT_EQ(items[0].value(s), streams[s].resolutionId);
    EXPECT_EQ(items[1].value(s), streams[s].frameRate);
    EXPECT_EQ(items[2].value(s), streams[s].bitRateType);
    EXPECT_EQ(items[3].value(s), streams[s].quality);
    EXPECT_EQ(items[4].value(s), streams[s].bitRate);
    EXPECT_EQ(items[5].value(s), streams[s].gop);
    EXPECT_EQ(items[6].value(s), streams[s].encodeType);
    EXPECT_EQ(items[7].value(s), streams[s].profile);
  }
  EXPECT_EQ(items[0].value(streams.size()), 0u) << "past the last element";
  // Writing is the exact inverse of reading, byte for byte, so the items keep everything the block
  // carried.
  EXPECT_EQ(Block::write(items), block);

  const Bytes whole = deviceBlock();
  // The list still holds the eight items of the first block. The comparison below only works if
  // reading replaces them instead of appending.
  ASSERT_EQ(Block::read(whole.data(), whole.size(), items), Block::ReadResult::kOk);
  EXPECT_EQ(Block::write(items), whole);
}

TEST(StreamEncodingBlock, AResolutionEntryKeepsItsFieldsAndCutsWhatOverflows) {
  // Values differ from field to field, so two swapped fields would show.
  const auto e = entry(2, 9, "1280x720");
  const auto bytes = e.encode();
  const auto back = Block::ResolutionEntry::decode(bytes.data());
  EXPECT_EQ(back.streamIndex, 2u);
  EXPECT_EQ(back.resolutionId, 9u);
  EXPECT_EQ(back.maxFrameRate, 25u);
  EXPECT_EQ(back.name, "1280x720");
  EXPECT_EQ(back.h264, e.h264);
  EXPECT_EQ(back.h265, e.h265);
  EXPECT_EQ(back.mjpeg, e.mjpeg) << "a full list without its 0 ends at its last slot";
  // The codec name is matched without regard to case, and a name that is not known falls back to
  // the H.264 rates.
  EXPECT_EQ(back.ratesFor("h265"), e.h265);
  EXPECT_EQ(back.ratesFor("MJPEG"), e.mjpeg);
  EXPECT_EQ(back.ratesFor("H264"), e.h264);
  EXPECT_EQ(back.ratesFor("other"), e.h264);

  // A name filling its whole field, and lists without any 0: nothing read past them.
  std::array<std::uint8_t, Block::ResolutionEntry::kSize> raw;
  // Every byte is 'A', so neither the name nor a list has an end mark. The name must stop one
  // short of its field, at 15 characters, and each list at its slot count.
  raw.fill(0x41);
  const auto full = Block::ResolutionEntry::decode(raw.data());
  EXPECT_EQ(full.name, std::string(Block::ResolutionEntry::kNameSize - 1, 'A'));
  EXPECT_EQ(full.h264.size(), Block::ResolutionEntry::kH264Rates);
  EXPECT_EQ(full.h265.size(), Block::ResolutionEntry::kH265Rates);
  EXPECT_EQ(full.mjpeg.size(), Block::ResolutionEntry::kMjpegRates);
  auto longName = e;
  // Encoding cuts 40 characters to the 15 that leave room for the terminator, instead of running
  // into the field behind the name.
  longName.name = std::string(40, 'x');
  EXPECT_EQ(Block::ResolutionEntry::decode(longName.encode().data()).name, std::string(15, 'x'));
}

// One way of damaging a good block: spoil changes the bytes in place, and expected is the one
// reason reading must give.
struct Broken {
  const char* what;
  std::function<void(Bytes&)> spoil;
  Block::ReadResult expected;
};

TEST(StreamEncodingBlock, TruncatedOrInflatedBlocksAreRefusedWhole) {
  // The device block: 12 + 11 heads × 8, then the items; the first head is the resolution caps.
  const std::vector<Broken> rows = {
      {"empty", [](Bytes& b) { b.clear(); }, Block::ReadResult::kTooShort},
      {"shorter than its head", [](Bytes& b) { b.erase(b.begin() + 11, b.end()); }, Block::ReadResult::kTooShort},
      {"cut by one byte", [](Bytes& b) { b.pop_back(); }, Block::ReadResult::kLengthMismatch},
      {"cut, its total length matching",
       [](Bytes& b) {
         // Leaves 267 bytes while the heads still promise items up to 297. With the total length
         // corrected, only the walk over the items can notice.
         b.erase(b.end() - 30, b.end());
         put32(b, 0, static_cast<std::uint32_t>(b.size()));
       },
       Block::ReadResult::kItemPastEnd},
      {"total length above the bytes", [](Bytes& b) { put32(b, 0, static_cast<std::uint32_t>(b.size() + 1)); },
       Block::ReadResult::kLengthMismatch},
      {"a byte more than its items",
       [](Bytes& b) {
         // The items still end at 297 while the block now says 298, so one byte belongs to no
         // item.
         b.push_back(0);
         put32(b, 0, static_cast<std::uint32_t>(b.size()));
       },
       Block::ReadResult::kTrailingBytes},
      {"head count of all ones", [](Bytes& b) { put32(b, 4, 0xFFFFFFFFu); }, Block::ReadResult::kTooManyHeads},
      {"one head more than there are", [](Bytes& b) { put32(b, 4, 200); }, Block::ReadResult::kTooManyHeads},
      {"element count inflated, length to match",
       [](Bytes& b) {
         // 900 × 68 is 61200, which still fits the 16-bit length. Count, size and length therefore
         // agree, and only the end of the block refuses the item.
         put16(b, 12 + 2, 900);
         put16(b, 12 + 4, static_cast<std::uint16_t>(900 * 68));
       },
       Block::ReadResult::kItemPastEnd},
      {"count × size above its length",
       [](Bytes& b) {
         // 500 × 68 is 34000 against a stated length of 1000: an item must not claim more elements
         // than its length covers.
         put16(b, 12 + 2, 500);
         put16(b, 12 + 4, 1000);
         put16(b, 12 + 6, 68);
       },
       Block::ReadResult::kBadItemLength},
      {"a length larger than what is left",
       [](Bytes& b) {
         // 900 × 1 matches the length, so the item is consistent but longer than the block. An
         // element size of 1 is also wrong for resolution caps, yet the expected answer shows that
         // the end of the block is checked before the element size.
         put16(b, 12 + 2, 900);
         put16(b, 12 + 4, 900);
         put16(b, 12 + 6, 1);
       },
       Block::ReadResult::kItemPastEnd},
      {"a length that is not count × size", [](Bytes& b) { put16(b, 12 + 4, 68); }, Block::ReadResult::kBadItemLength},
      {"a resolution entry of another size",
       [](Bytes& b) {
         // 4 × 34 is the same 136 bytes as 2 × 68, so every length still adds up and only the
         // required entry size is violated.
         put16(b, 12 + 2, 4);
         put16(b, 12 + 6, 34);
       },
       Block::ReadResult::kBadElementSize},
  };
  for (const Broken& row : rows) {
    // Each row damages a fresh block, so no row inherits the damage of another.
    Bytes block = deviceBlock();
    row.spoil(block);
    // Starts with one item in the list; otherwise the emptiness check below would pass even if a
    // refused read left the list alone.
    std::vector<Block::Item> items(1);
    EXPECT_EQ(Block::read(block.data(), block.size(), items), row.expected) << row.what;
    EXPECT_TRUE(items.empty()) << row.what << ": nothing of a refused block is kept";
  }
  std::vector<Block::Item> items;
  // A null pointer is refused whatever length comes with it.
  EXPECT_EQ(Block::read(nullptr, 100, items), Block::ReadResult::kTooShort);
}

TEST(StreamEncodingBlock, AQueryNamesItsItemsWithoutElements) {
  // 4242 is an id without a known element size. It still travels in the query, with size 0, while
  // the resolution caps carry their 68.
  const Bytes query = Block::query({Block::kResolutionCaps, Block::kGop, 4242});
  std::vector<Block::Item> items;
  ASSERT_EQ(Block::read(query.data(), query.size(), items), Block::ReadResult::kOk);
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(items[0].id, Block::kResolutionCaps);
  EXPECT_EQ(items[0].elementSize, Block::ResolutionEntry::kSize);
  EXPECT_EQ(items[2].elementSize, 0);
  for (const auto& item : items) EXPECT_EQ(item.count, 0);
}

}  // namespace
