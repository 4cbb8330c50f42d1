#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "LinkTestSupport.h"
#include "device/link/SWL_MessageReader.h"

namespace {

using Event = SWL_MessageReader::Event;
using Error = SWL_MessageReader::Error;
using linktest::chunk;
using linktest::chunked;
using linktest::frame;
using linktest::heartbeat;
using linktest::linkHeader;

constexpr uint32_t kCap = 1024;

// What one event looked like: a message's bytes, or the error of a failure.
struct Seen {
  Event event;
  std::string payload;
  Error error = Error::None;
  bool operator==(const Seen& other) const {
    return event == other.event && payload == other.payload && error == other.error;
  }
};

std::ostream& operator<<(std::ostream& out, const Seen& seen) {
  return out << "{event " << static_cast<int>(seen.event) << ", " << seen.payload.size() << " bytes, "
             << SWL_MessageReader::errorText(seen.error) << "}";
}

Seen message(std::string payload) { return {Event::Message, std::move(payload)}; }
Seen stored() { return {Event::ChunkStored, {}}; }
Seen dropped() { return {Event::ChunkDropped, {}}; }
Seen beat() { return {Event::Heartbeat, {}}; }
Seen failed(Error error) { return {Event::Failed, {}, error}; }

// Feeds the bytes in pieces of at most `piece` bytes and records every event.
std::vector<Seen> play(const std::string& bytes, size_t piece, uint32_t cap = kCap) {
  SWL_MessageReader reader(cap);
  std::vector<Seen> seen;
  size_t offset = 0;
  while (offset < bytes.size()) {
    const size_t size = std::min(piece, bytes.size() - offset);
    size_t used = 0;
    const Event event = reader.feed(bytes.data() + offset, size, &used);
    offset += used;
    if (event == Event::NeedMore) continue;
    Seen one{event, {}, reader.error()};
    if (event == Event::Message) {
      uint32_t length = 0;
      std::unique_ptr<char[]> data = reader.takeMessage(&length);
      EXPECT_LE(length, cap);
      one.payload.assign(data.get(), length);
    }
    seen.push_back(one);
    if (event == Event::Failed) break;
  }
  return seen;
}

struct ReaderRow {
  const char* name;
  std::string bytes;
  std::vector<Seen> expected;
};

class MessageReaderRows : public ::testing::TestWithParam<ReaderRow> {};

TEST_P(MessageReaderRows, GivesTheSameEventsHoweverTheBytesAreCut) {
  const ReaderRow& row = GetParam();
  for (const size_t piece : {row.bytes.size() + 1, size_t{1}, size_t{3}, size_t{7}}) {
    EXPECT_EQ(play(row.bytes, piece), row.expected) << "pieces of " << piece;
  }
}

const std::string kWhole = "The quick brown fox jumps over the lazy dog";

INSTANTIATE_TEST_SUITE_P(
    Rows, MessageReaderRows,
    ::testing::Values(
        ReaderRow{"FiveBytes", frame("hello"), {message("hello")}}, ReaderRow{"Heartbeat", heartbeat(), {beat()}},
        ReaderRow{
            "MessageHeartbeatMessage", frame("a") + heartbeat() + frame("bc"), {message("a"), beat(), message("bc")}},
        ReaderRow{"ThreeChunks", chunked(7, 0, kWhole, 3), {stored(), stored(), message(kWhole)}},
        ReaderRow{"SlotsInterleave",
                  chunk(1, 2, 4, 1, 0, "ab") + chunk(2, 2, 4, 1, 1, "wx") + chunk(2, 2, 4, 2, 1, "yz") +
                      chunk(1, 2, 4, 2, 0, "cd"),
                  {stored(), stored(), message("wxyz"), message("abcd")}},
        ReaderRow{"ForeignChunkIsDropped",
                  chunk(1, 2, 4, 1, 0, "ab") + chunk(9, 2, 4, 2, 0, "zz") + chunk(1, 2, 4, 2, 0, "cd"),
                  {stored(), dropped(), message("abcd")}},
        ReaderRow{
            "ChunkWithoutOpenSlotIsDropped", chunk(1, 2, 4, 2, 1, "cd") + frame("next"), {dropped(), message("next")}},
        ReaderRow{"FirstChunkRestartsItsSlot",
                  chunk(1, 3, 6, 1, 0, "ab") + chunk(2, 2, 4, 1, 0, "wx") + chunk(2, 2, 4, 2, 0, "yz"),
                  {stored(), stored(), message("wxyz")}},
        ReaderRow{"SingleEmptyChunk", chunk(3, 1, 0, 1, 0, ""), {message("")}},
        // Hostile rows: every one ends in a protocol error and nothing beyond the cap is taken.
        ReaderRow{"BadMark", linkHeader("1112", 5) + "hello", {failed(Error::BadMark)}},
        ReaderRow{"GarbageFirstByte", "GET / HTTP/1.0\r\n", {failed(Error::BadMark)}},
        ReaderRow{"LengthBelowMinusOne", linkHeader("1111", -2), {failed(Error::BadLength)}},
        ReaderRow{"MostNegativeLength", linkHeader("1111", INT32_MIN), {failed(Error::BadLength)}},
        ReaderRow{"LengthAboveCap", linkHeader("1111", kCap + 1), {failed(Error::TooLarge)}},
        ReaderRow{"LargestLength", linkHeader("1111", INT32_MAX), {failed(Error::TooLarge)}},
        ReaderRow{"SlotTwo", chunk(1, 1, 2, 1, 2, "ab"), {failed(Error::BadSlot)}},
        ReaderRow{"SlotAllOnes", chunk(1, 1, 2, 1, 0xFFFFFFFF, "ab"), {failed(Error::BadSlot)}},
        ReaderRow{"TotalAboveCap", chunk(1, 2, kCap + 1, 1, 0, "ab"), {failed(Error::TooLarge)}},
        ReaderRow{"ChunkLengthAboveCap", chunk(1, 2, 4, 2, 0, "", 0xFFFFFFF0), {failed(Error::TooLarge)}},
        ReaderRow{"FirstChunkPassesTotal", chunk(1, 2, 3, 1, 0, "abcd"), {failed(Error::ChunkOverrun)}},
        ReaderRow{"LaterChunkPassesTotal",
                  chunk(1, 3, 4, 1, 0, "ab") + chunk(1, 3, 4, 2, 0, "cde"),
                  {stored(), failed(Error::ChunkOverrun)}},
        ReaderRow{"RepeatedChunkPassesTotal",
                  chunk(1, 2, 4, 1, 0, "ab") + chunk(1, 2, 4, 3, 0, "cd") + chunk(1, 2, 4, 3, 0, "ef"),
                  {stored(), stored(), failed(Error::ChunkOverrun)}},
        ReaderRow{"LastChunkLeavesMessageShort",
                  chunk(1, 3, 6, 1, 0, "ab") + chunk(1, 3, 6, 3, 0, "ef"),
                  {stored(), failed(Error::IncompleteMessage)}},
        ReaderRow{"ZeroCountNeverDeliversButCannotOverrun",
                  chunk(1, 0, 2, 1, 0, "ab") + chunk(1, 0, 2, 2, 0, "c"),
                  {stored(), failed(Error::ChunkOverrun)}}),
    [](const ::testing::TestParamInfo<ReaderRow>& row) { return std::string(row.param.name); });

struct RecycleRow {
  const char* name;
  uint32_t first;   // size of the message whose block is handed back
  uint32_t second;  // size of the next message
  bool reused;      // the second lands in the first one's block
};

class MessageReaderRecycle : public ::testing::TestWithParam<RecycleRow> {};

// A recycled block serves a later message that fits it, and only the message's own bytes are
// ever asked for: the rest of the block is never offered as window.
TEST_P(MessageReaderRecycle, ReusesABlockOnlyForAMessageThatFits) {
  const RecycleRow& row = GetParam();
  SWL_MessageReader reader(8u << 20);
  const std::string first(row.first, 'a');
  const std::string second(row.second, 'b');
  const std::string bytes = frame(first) + frame(second);
  size_t used = 0;
  ASSERT_EQ(reader.feed(bytes.data(), bytes.size(), &used), Event::Message);
  uint32_t length = 0;
  uint32_t capacity = 0;
  std::unique_ptr<char[]> block = reader.takeMessage(&length, &capacity);
  ASSERT_EQ(length, row.first);
  EXPECT_GE(capacity, row.first);
  const char* firstBlock = block.get();
  reader.recycle(std::move(block), capacity);
  size_t rest = 0;
  EXPECT_EQ(reader.feed(bytes.data() + used, LINK_HEADER::kSize, &rest), Event::NeedMore);
  EXPECT_EQ(reader.window().size(), row.second);
  ASSERT_EQ(reader.feed(bytes.data() + used + rest, bytes.size() - used - rest, &rest), Event::Message);
  std::unique_ptr<char[]> next = reader.takeMessage(&length);
  ASSERT_EQ(length, row.second);
  EXPECT_EQ(std::string(next.get(), length), second);
  EXPECT_EQ(next.get() == firstBlock, row.reused);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, MessageReaderRecycle,
    ::testing::Values(RecycleRow{"SmallerFits", 64, 32, true}, RecycleRow{"SameSizeFits", 64, 64, true},
                      RecycleRow{"LargerGetsItsOwn", 32, 64, false},
                      RecycleRow{"HugeBlockIsNotKept", SWL_MessageReader::kMaxKeptBytes + 1, 16, false}),
    [](const ::testing::TestParamInfo<RecycleRow>& row) { return std::string(row.param.name); });

TEST(MessageReaderTest, TakesNothingAfterAProtocolError) {
  SWL_MessageReader reader(kCap);
  const std::string bytes = linkHeader("1111", -7) + frame("later");
  size_t used = 0;
  EXPECT_EQ(reader.feed(bytes.data(), bytes.size(), &used), Event::Failed);
  EXPECT_EQ(used, LINK_HEADER::kSize);
  EXPECT_TRUE(reader.window().empty());
  EXPECT_EQ(reader.feed(bytes.data() + used, bytes.size() - used, &used), Event::Failed);
  EXPECT_EQ(used, 0u);
  uint32_t length = 99;
  EXPECT_EQ(reader.takeMessage(&length), nullptr);
  EXPECT_EQ(length, 0u);
}

TEST(MessageReaderTest, NeverAsksForBytesPastTheUnitItReads) {
  // The link reads straight into the window; a window that reached past the current unit
  // would swallow the start of the next message.
  SWL_MessageReader reader(kCap);
  EXPECT_EQ(reader.window().size(), LINK_HEADER::kSize);
  EXPECT_TRUE(reader.atBoundary());
  const std::string bytes = frame("abc");
  size_t used = 0;
  EXPECT_EQ(reader.feed(bytes.data(), 2, &used), Event::NeedMore);
  EXPECT_FALSE(reader.atBoundary());
  EXPECT_EQ(reader.window().size(), LINK_HEADER::kSize - 2);
  EXPECT_EQ(reader.feed(bytes.data() + 2, LINK_HEADER::kSize - 2, &used), Event::NeedMore);
  EXPECT_EQ(reader.window().size(), 3u);
  EXPECT_EQ(reader.feed(bytes.data() + LINK_HEADER::kSize, 3, &used), Event::Message);
  EXPECT_TRUE(reader.atBoundary());
}

TEST(MessageReaderTest, ReassemblesRandomStreamsCutAnywhere) {
  std::mt19937 random(20240611);
  for (int round = 0; round < 200; ++round) {
    std::string bytes;
    std::vector<Seen> expected;
    uint32_t id = 0;
    for (int n = std::uniform_int_distribution<int>(1, 12)(random); n > 0; --n) {
      std::string payload(std::uniform_int_distribution<size_t>(1, kCap)(random), '\0');
      for (char& c : payload) c = static_cast<char>(random());
      switch (random() % 3) {
        case 0:
          bytes += frame(payload);
          break;
        case 1: {
          const auto pieces = std::uniform_int_distribution<uint32_t>(1, 6)(random);
          bytes += chunked(++id, static_cast<uint32_t>(random() % 2), payload, pieces);
          for (uint32_t i = 1; i < pieces; ++i) expected.push_back(stored());
          break;
        }
        default:
          bytes += heartbeat() + frame(payload);
          expected.push_back(beat());
          break;
      }
      expected.push_back(message(payload));
    }
    const size_t piece = std::uniform_int_distribution<size_t>(1, 2 * kCap)(random);
    ASSERT_EQ(play(bytes, piece), expected) << "round " << round << ", pieces of " << piece;
  }
}

}  // namespace
