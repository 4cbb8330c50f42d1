/*
 * Checks that a byte stream mixing interleaved packets and RTSP replies is split correctly however
 * the reads fall. Each table row is fed to a fresh demux in pieces, and the packets and replies
 * its two callbacks collect are compared with the expected lists. A further test feeds one mixed
 * stream in two pieces, once for every possible cut. Rows with oversized replies check that the
 * demux finds its place again afterwards.
 */
#include <gtest/gtest.h>

#include "RtpTestPackets.h"
#include "preview/rtsp/RtspStreamDemux.h"

namespace {

// Tests pass values of 0x80 and above for packet payloads, which keeps them apart from the ASCII
// of replies and from the interleave marker.
std::vector<std::uint8_t> filled(std::size_t length, std::uint8_t value) {
  return std::vector<std::uint8_t>(length, value);
}

const std::string kReply = "RTSP/1.0 200 OK\r\nCSeq: 2\r\n\r\n";
const std::string kReplyWithBody = "RTSP/1.0 200 OK\r\nCSeq: 3\r\nContent-Length: 5\r\n\r\nv=0\r\n";

// One stream with its expected outcome. Packets and replies are compared as two separate lists, so
// their order relative to each other is not checked.
struct DemuxRow {
  const char* name;
  std::vector<std::uint8_t> stream;
  std::vector<std::size_t> cuts;                     // the stream is fed in pieces ending at these offsets
  std::vector<std::pair<int, std::size_t>> packets;  // channel, length
  std::vector<std::string> replies;
};

std::vector<DemuxRow> rows() {
  const auto p100 = interleave(0, filled(100, 0x80));
  const auto p7 = interleave(2, filled(7, 0x81));
  const auto big = interleave(0, filled(65535, 0x80));
  std::vector<DemuxRow> out;
  out.push_back({"WholePacket", p100, {}, {{0, 100}}, {}});
  for (std::size_t split : {1, 2, 3}) {
    const auto two = concat({p100, p7});
    // The second header is cut 1, 2 or 3 bytes after its start.
    out.push_back({"HeaderSplit", two, {p100.size() + split}, {{0, 100}, {2, 7}}, {}});
  }
  out.push_back({"PacketOverThreeReads", p100, {10, 50}, {{0, 100}}, {}});
  // 65535 is the largest length the two length bytes of an interleaved header can hold.
  out.push_back({"FullSixteenBitLength", big, {30000}, {{0, 65535}}, {}});
  // A packet of length 0 must not reach the callback, and the packet after it must still be found.
  out.push_back({"EmptyPacketSkipped", concat({interleave(0, {}), p7}), {}, {{2, 7}}, {}});
  // 0x17 is neither the dollar sign that starts a packet nor the first letter of a reply.
  out.push_back({"GarbageBeforeMarker", concat({filled(33, 0x17), p7}), {}, {{2, 7}}, {}});
  out.push_back({"ReplyThenData", concat({bytesOf(kReply), p100}), {}, {{0, 100}}, {kReply}});
  out.push_back({"DataThenReply", concat({p100, bytesOf(kReply)}), {}, {{0, 100}}, {kReply}});
  // The status line takes 17 bytes with its line end, so the cut at 20 falls inside the CSeq line.
  out.push_back({"ReplyOverTwoReads", bytesOf(kReplyWithBody), {20}, {}, {kReplyWithBody}});
  // Only three of the five body bytes are in the first read, so the reply may be handed on only
  // after the second.
  out.push_back({"BodyOverTwoReads", bytesOf(kReplyWithBody), {kReplyWithBody.size() - 2}, {}, {kReplyWithBody}});
  out.push_back({"TwoRepliesOneRead", bytesOf(kReply + kReplyWithBody), {}, {}, {kReply, kReplyWithBody}});
  out.push_back(
      {"ReplyBetweenPackets", concat({p7, bytesOf(kReplyWithBody), p7}), {3}, {{2, 7}, {2, 7}}, {kReplyWithBody}});
  // The header line alone fills the reply limit, so this reply is lost; the one behind it must
  // still arrive.
  out.push_back({"OversizedHeadDropped",
                 concat({bytesOf("RTSP/1.0 200 OK\r\nX: "), filled(RtspStreamDemux::kMaxReplyBytes, 'a'),
                         bytesOf("\r\n\r\n" + kReply)}),
                 {100, 9000},
                 {},
                 {kReply}});
  // No body follows this head. Waiting for the announced length would swallow the good reply
  // behind it.
  out.push_back({"HugeContentLengthDropped",
                 bytesOf("RTSP/1.0 200 OK\r\nContent-Length: 99999999999\r\n\r\n" + kReply),
                 {},
                 {},
                 {kReply}});
  // The reply is not delivered, yet its 20000 body bytes must be passed over for the packet behind
  // them to be found.
  out.push_back({"OversizedBodySkipped",
                 concat({bytesOf("RTSP/1.0 200 OK\r\nContent-Length: 20000\r\n\r\n"), filled(20000, 'b'), p7}),
                 {5000},
                 {{2, 7}},
                 {}});
  return out;
}

class RtspStreamDemuxTable : public ::testing::TestWithParam<DemuxRow> {};

TEST_P(RtspStreamDemuxTable, SplitsPacketsAndReplies) {
  const DemuxRow& row = GetParam();
  std::vector<std::pair<int, std::size_t>> packets;
  std::vector<std::string> replies;
  RtspStreamDemux demux(
      [&](std::uint8_t channel, const std::uint8_t* data, std::size_t length) {
        packets.emplace_back(channel, length);
        // Each packet's bytes are its own, whatever the cuts.
        for (std::size_t i = 0; i < length; ++i) ASSERT_GE(data[i], 0x80) << "at " << i;
      },
      [&](const std::string& reply) { replies.push_back(reply); });
  std::size_t at = 0;
  auto cuts = row.cuts;
  // The stream's end is the last cut, so a row without cuts is fed in one read.
  cuts.push_back(row.stream.size());
  for (std::size_t cut : cuts) {
    demux.feed(row.stream.data() + at, cut - at);
    at = cut;
  }
  EXPECT_EQ(packets, row.packets);
  EXPECT_EQ(replies, row.replies);
}

// HeaderSplit occurs three times, and the index keeps the test names unique: HeaderSplit1 to
// HeaderSplit3.
INSTANTIATE_TEST_SUITE_P(Streams, RtspStreamDemuxTable, ::testing::ValuesIn(rows()),
                         [](const auto& row) { return std::string(row.param.name) + std::to_string(row.index); });

TEST(RtspStreamDemux, EveryCutOfAMixedStreamGivesTheSameResult) {
  const auto stream = concat({interleave(0, filled(40, 0x90)), bytesOf(kReplyWithBody), interleave(1, filled(3, 0x91)),
                              bytesOf(kReply), interleave(2, filled(1, 0x92))});
  // Running from 1 to size - 1 keeps both pieces non-empty.
  for (std::size_t cut = 1; cut < stream.size(); ++cut) {
    std::size_t packets = 0;
    std::vector<std::string> replies;
    RtspStreamDemux demux([&](std::uint8_t, const std::uint8_t*, std::size_t) { ++packets; },
                          [&](const std::string& reply) { replies.push_back(reply); });
    demux.feed(stream.data(), cut);
    demux.feed(stream.data() + cut, stream.size() - cut);
    EXPECT_EQ(packets, 3u) << "cut " << cut;
    EXPECT_EQ(replies, (std::vector<std::string>{kReplyWithBody, kReply})) << "cut " << cut;
  }
}

}  // namespace
