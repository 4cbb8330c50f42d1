/*
 * Checks how the preview queue sheds frames when it fills up, and how a byte stream is cut into
 * access units. The queue tests push small one-byte records and compare what is accepted and what
 * remains. The splitter tests compare unit lengths and key flags with a table. Both suites are
 * table-driven, and one extra test covers the queue after clear().
 */
#include <gtest/gtest.h>

#include <string>

#include "preview/player/AccessUnitSplitter.h"
#include "preview/player/VideoFrameQueue.h"

namespace {

struct QueueRow {
  const char* name;
  std::size_t limit;
  // One letter per push: K video key frame, P video frame, A a record of another kind.
  const char* pushes;
  // What stays queued, by push index.
  const char* queued;
  // One letter per push: 1 queued, 0 refused.
  const char* accepted;
};

class VideoFrameQueueTest : public ::testing::TestWithParam<QueueRow> {};

TEST_P(VideoFrameQueueTest, DropsUpToTheNextKeyFrame) {
  const QueueRow& row = GetParam();
  VideoFrameQueue queue(row.limit);
  const std::uint8_t byte = 0;
  std::string accepted;
  const std::string pushes = row.pushes;
  for (std::size_t i = 0; i < pushes.size(); ++i) {
    _input_frameInfo record;
    record.frameKind = pushes[i] == 'A' ? kFrameKindPassThrough : kFrameKindVideo;
    record.keyFrame = pushes[i] == 'K';
    // The push index travels in the header word, so the popped records show which pushes survived
    // and in what order.
    record.headerWord64 = i;
    record.data = &byte;
    record.dataLength = 1;
    accepted += queue.push(record).queued ? '1' : '0';
    // The limit is tested before a push rather than after it, so the queue may hold one record
    // more than the limit.
    EXPECT_LE(queue.size(), row.limit + 1);
  }
  EXPECT_EQ(accepted, row.accepted);
  std::string queued;
  VideoFrameQueue::Entry entry;
  while (queue.pop(entry)) {
    // Indexes are joined without a separator, so a queue holding 5 to 11 reads "567891011".
    queued += std::to_string(entry.record.headerWord64);
    EXPECT_EQ(entry.data.size(), 1u);
    // The popped payload is in entry.data; the record's own pointer, which named the caller's
    // byte, has to come back null.
    EXPECT_EQ(entry.record.data, nullptr);
  }
  EXPECT_EQ(queued, row.queued);
}

// With limit 3, KPPKP reaches four records, so the fifth push first drops 0, 1 and 2 up to the key
// frame at 3, leaving "34". With limit 2, KPPPPKP finds no later key frame at push 3: the queue
// empties, pushes 3 and 4 are refused, and 5 starts again. In KAPPK the record of another kind
// survives such a drop. With nothing but other kinds, the oldest one goes.
INSTANTIATE_TEST_SUITE_P(Sequences, VideoFrameQueueTest,
                         ::testing::Values(QueueRow{"underLimit", 3, "KPP", "012", "111"},
                                           QueueRow{"overLimitDropsTheGroup", 3, "KPPKP", "34", "11111"},
                                           QueueRow{"noKeyQueuedWaitsForOne", 2, "KPPPPKP", "56", "1110011"},
                                           QueueRow{"otherKindsStay", 2, "KAPPK", "14", "11101"},
                                           QueueRow{"onlyOtherKinds", 1, "AAA", "12", "111"},
                                           QueueRow{"twelfthDropsWhenElevenQueued", 10, "KPPPPKPPPPPP", "567891011",
                                                    "111111111111"}),
                         [](const ::testing::TestParamInfo<QueueRow>& row) { return std::string(row.param.name); });

// Once the queue is cleared, a P frame would refer to pictures that are gone, so it is refused
// until a key frame arrives.
TEST(VideoFrameQueueTest, ClearWaitsForAKeyFrame) {
  VideoFrameQueue queue;
  const std::uint8_t byte = 0;
  _input_frameInfo record;
  record.data = &byte;
  record.dataLength = 1;
  record.keyFrame = 1;
  EXPECT_TRUE(queue.push(record).queued);
  queue.clear();
  EXPECT_EQ(queue.size(), 0u);
  record.keyFrame = 0;
  EXPECT_FALSE(queue.push(record).queued);
  record.keyFrame = 1;
  EXPECT_TRUE(queue.push(record).queued);
}

// lengths and keys run in parallel, one element per expected unit.
struct SplitRow {
  const char* name;
  AccessUnitSplitter::Codec codec;
  std::vector<std::uint8_t> stream;
  std::vector<std::size_t> lengths;
  std::vector<bool> keys;
};

class AccessUnitSplitterTest : public ::testing::TestWithParam<SplitRow> {};

TEST_P(AccessUnitSplitterTest, CutsAtEachNewPicture) {
  const SplitRow& row = GetParam();
  const auto units = AccessUnitSplitter::split(row.codec, row.stream.data(), row.stream.size());
  std::vector<std::size_t> lengths;
  std::vector<bool> keys;
  std::size_t offset = 0;
  for (const auto& unit : units) {
    // Each unit must start where the one before it ended, so no byte between units is lost or
    // counted twice.
    EXPECT_EQ(unit.offset, offset);
    offset += unit.length;
    lengths.push_back(unit.length);
    keys.push_back(unit.keyFrame);
  }
  EXPECT_EQ(lengths, row.lengths);
  EXPECT_EQ(keys, row.keys);
  const long first = AccessUnitSplitter::findAccessUnit(row.codec, row.stream.data(), row.stream.size());
  // The end of the first unit is known once a second one begins. With a single unit, or none, the
  // answer is kNoEnd, even though split() still returns that last unit.
  EXPECT_EQ(first, row.lengths.size() > 1 ? static_cast<long>(row.lengths[0]) : AccessUnitSplitter::kNoEnd);
}

using Codec = AccessUnitSplitter::Codec;
// In h264 the first unit holds the parameter sets and both slices, 23 bytes, and the cut falls on
// the start code of the next picture. In truncatedHeader the stream stops inside the two-byte
// H.265 NAL header, so its 4 bytes form one unit that is not marked as a key frame.
INSTANTIATE_TEST_SUITE_P(Streams, AccessUnitSplitterTest,
                         ::testing::Values(
                             // SPS, PPS, IDR slice; a second slice of the same picture; the next picture's first slice.
                             SplitRow{"h264",
                                      Codec::kH264,
                                      {0,    0, 0, 1, 0x67, 1,    0,    0, 1, 0x68, 2, 0,    0,    1, 0x65,
                                       0x88, 9, 0, 0, 1,    0x65, 0x40, 9, 0, 0,    1, 0x41, 0x9A, 7},
                                      {23, 6},
                                      {true, false}},
                             // VPS and IDR slice; a prefix SEI opens the next unit, with its trailing picture.
                             SplitRow{"h265",
                                      Codec::kH265,
                                      {0, 0, 1, 0x40, 1, 5, 0, 0, 1, 0x26, 1, 0xAF,
                                       0, 0, 1, 0x4E, 1, 5, 0, 0, 1, 0x02, 1, 0xD0},
                                      {12, 12},
                                      {true, false}},
                             SplitRow{"noStartCode", Codec::kH264, {1, 2, 3, 4, 5}, {}, {}},
                             SplitRow{"truncatedHeader", Codec::kH265, {0, 0, 1, 0x26}, {4}, {false}}),
                         [](const ::testing::TestParamInfo<SplitRow>& row) { return std::string(row.param.name); });

}  // namespace
