/*
 * Feeds hand-built RTP packets to the three depacketizers and to the header parser, and compares
 * the resulting access units byte by byte. A table row's packets are serialised, parsed and pushed
 * in order, and a handler collects the units. Two further tests go past a size limit: that of a
 * single unit, and that of the parser's queue, where a gate holds the packet thread so that
 * nothing drains meanwhile.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>

#include "Gate.h"
#include "RtpTestPackets.h"
#include "TestSupport.h"
#include "preview/rtsp/CRtpStreamParser.h"
#include "preview/rtsp/H264Depacketizer.h"
#include "preview/rtsp/H265Depacketizer.h"
#include "preview/rtsp/JpegDepacketizer.h"
#include "preview/rtsp/RtpPacket.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

enum class Codec { kH264, kH265, kJpeg };

struct Unit {
  Bytes data;
  bool keyFrame;
};

struct DepacketizerRow {
  const char* name;
  Codec codec;
  std::vector<RtpTestPacket> packets;
  // The units emitted while pushing; data still pending after the last packet is not listed.
  std::vector<Unit> expected;
  std::vector<Bytes> parameterSets = {};
};

// Each NAL unit is expected behind a four-byte start code, whatever form the packets carried it
// in.
Bytes annexB(std::initializer_list<Bytes> nals) {
  Bytes out;
  for (const Bytes& nal : nals) {
    out.insert(out.end(), {0, 0, 0, 1});
    out.insert(out.end(), nal.begin(), nal.end());
  }
  return out;
}

RtpTestPacket packet(std::uint16_t sequence, std::uint32_t timestamp, bool marker, Bytes payload) {
  RtpTestPacket p;
  p.sequence = sequence;
  p.timestamp = timestamp;
  p.marker = marker;
  p.payload = std::move(payload);
  return p;
}

RtpTestPacket padded(RtpTestPacket p, int padding, int csrc, int extension) {
  p.padding = padding;
  p.csrcCount = csrc;
  p.extensionWords = extension;
  return p;
}

std::vector<DepacketizerRow> rows() {
  std::vector<DepacketizerRow> out;
  // The low five bits of an H.264 header byte are the type: 0x65 is type 5, an IDR slice, which
  // makes the unit a key frame; 0x41 in the rows below is type 1 and does not.
  out.push_back({"H264SingleNalMarker",
                 Codec::kH264,
                 {packet(1, 100, true, {0x65, 1, 2, 3})},
                 {{annexB({{0x65, 1, 2, 3}}), true}}});
  // The packet with timestamp 200 ends the unit of 100 and is itself still pending, hence one unit
  // from three packets.
  out.push_back({"H264TimestampChangeEndsUnit",
                 Codec::kH264,
                 {packet(1, 100, false, {0x41, 1}), packet(2, 100, false, {0x41, 2}), packet(3, 200, false, {0x41, 3})},
                 {{annexB({{0x41, 1}, {0x41, 2}}), false}}});
  out.push_back({"H264SameTimestampKeepsGathering",
                 Codec::kH264,
                 {packet(1, 100, false, {0x41, 1}), packet(2, 100, false, {0x41, 2})},
                 {}});
  // 0x7C is type 28, a fragment. The byte after it holds the start bit 0x80, the end bit 0x40 and
  // the real type; the NAL header is rebuilt from both: (0x7C & 0xE0) | (0x85 & 0x1F) = 0x65.
  out.push_back({"H264FuA",
                 Codec::kH264,
                 {packet(1, 100, false, {0x7C, 0x85, 0xA, 0xB}), packet(2, 100, false, {0x7C, 0x05, 0xC}),
                  packet(3, 100, true, {0x7C, 0x45, 0xD})},
                 {{annexB({{0x65, 0xA, 0xB, 0xC, 0xD}}), true}}});
  // Sequence number 3 is missing, so the fragmented NAL unit is given up, while the complete one
  // before it is still delivered. With the IDR slice gone the unit is no key frame.
  out.push_back({"H264FuALostMiddleDropsTheNal",
                 Codec::kH264,
                 {packet(1, 100, false, {0x06, 0x5}), packet(2, 100, false, {0x7C, 0x85, 0xA}),
                  packet(4, 100, true, {0x7C, 0x45, 0xD})},
                 {{annexB({{0x06, 0x5}}), false}}});
  out.push_back({"H264FuAWithoutStartIgnored", Codec::kH264, {packet(1, 100, true, {0x7C, 0x45, 0xD})}, {}});
  // The marker arrives before any end bit: the unfinished NAL unit is left out and the unit holds
  // the finished one alone.
  out.push_back({"H264FuAWithoutEndCutOff",
                 Codec::kH264,
                 {packet(1, 100, false, {0x41, 0x9}), packet(2, 100, true, {0x7C, 0x81, 0xA})},
                 {{annexB({{0x41, 0x9}}), false}}});
  // 0x18 is type 24, an aggregate: each NAL unit follows a 16-bit size, here 2, 2 and 3. One IDR
  // slice among them makes the whole unit a key frame.
  out.push_back({"H264StapA",
                 Codec::kH264,
                 {packet(1, 100, true, {0x18, 0, 2, 0x67, 0xAA, 0, 2, 0x68, 0xBB, 0, 3, 0x65, 0xCC, 0xDD})},
                 {{annexB({{0x67, 0xAA}, {0x68, 0xBB}, {0x65, 0xCC, 0xDD}}), true}}});
  // The second size claims 255 bytes where two are left; the NAL unit before it survives.
  out.push_back({"H264StapASizePastPacket",
                 Codec::kH264,
                 {packet(1, 100, true, {0x18, 0, 2, 0x41, 0xAA, 0, 0xFF, 0x41, 0xBB})},
                 {{annexB({{0x41, 0xAA}}), false}}});
  out.push_back({"H264PaddingCsrcExtension",
                 Codec::kH264,
                 {padded(packet(1, 100, true, {0x41, 1, 2}), 3, 2, 1)},
                 {{annexB({{0x41, 1, 2}}), false}}});
  // Sets from the session description go in front of the IDR slice and not in front of the
  // ordinary slice that follows.
  out.push_back({"H264SdpParameterSetsBeforeIdr",
                 Codec::kH264,
                 {packet(1, 100, true, {0x65, 7}), packet(2, 200, true, {0x41, 8})},
                 {{annexB({{0x67, 0x42}, {0x68, 0xCE}, {0x65, 7}}), true}, {annexB({{0x41, 8}}), false}},
                 {{0x67, 0x42}, {0x68, 0xCE}}});
  // H.265 keeps the type in bits 1 to 6: 0x62 is 49, a fragment. 0x93 is the start bit with type
  // 19, an IDR picture, and 0x53 the end bit with the same type. The rebuilt header is 19 << 1 =
  // 0x26, with the second byte 0x01 kept.
  out.push_back({"H265Fragment",
                 Codec::kH265,
                 {packet(1, 100, false, {0x62, 0x01, 0x93, 0xA}), packet(2, 100, true, {0x62, 0x01, 0x53, 0xB})},
                 {{annexB({{0x26, 0x01, 0xA, 0xB}}), true}}});
  // 0x60 is type 48, an aggregate with a two-byte header; four NAL units of size 3 follow.
  out.push_back({"H265Aggregation",
                 Codec::kH265,
                 {packet(1, 100, true, {0x60, 0x01, 0, 3,    0x40, 0x01, 0xAA, 0, 3,    0x42, 0x01,
                                        0xBB, 0,    3, 0x44, 0x01, 0xCC, 0,    3, 0x26, 0x01, 0xDD})},
                 {{annexB({{0x40, 0x01, 0xAA}, {0x42, 0x01, 0xBB}, {0x44, 0x01, 0xCC}, {0x26, 0x01, 0xDD}}), true}}});
  out.push_back({"H265SdpParameterSetsBeforeIrap",
                 Codec::kH265,
                 {packet(1, 100, true, {0x26, 0x01, 0x7})},
                 {{annexB({{0x40, 0x01, 1}, {0x42, 0x01, 2}, {0x44, 0x01, 3}, {0x26, 0x01, 0x7}}), true}},
                 {{0x40, 0x01, 1}, {0x42, 0x01, 2}, {0x44, 0x01, 3}}});
  out.push_back({"H265LostFragmentStart", Codec::kH265, {packet(2, 100, true, {0x62, 0x01, 0x53, 0xB})}, {}});
  // Bytes 1 to 3 of the JPEG header are the fragment's offset. The first packet carries two bytes,
  // so the next should begin at 2; it claims 9, and the picture is dropped despite its marker.
  out.push_back({"JpegFragmentOffsetGap",
                 Codec::kJpeg,
                 {packet(1, 100, false, {0, 0, 0, 0, 1, 50, 2, 2, 0x11, 0x22}),
                  packet(2, 100, true, {0, 0, 0, 9, 1, 50, 2, 2, 0x33})},
                 {}});
  return out;
}

std::unique_ptr<RtpVideoDepacketizer> make(Codec codec, const std::vector<Bytes>& sets,
                                           RtpVideoDepacketizer::UnitHandler handler) {
  switch (codec) {
    case Codec::kH264: {
      auto d = std::make_unique<H264Depacketizer>(std::move(handler));
      d->setParameterSets(sets);
      return d;
    }
    case Codec::kH265: {
      auto d = std::make_unique<H265Depacketizer>(std::move(handler));
      d->setParameterSets(sets);
      return d;
    }
    // JPEG takes no parameter sets, so the sets are ignored and the depacketizer is made after the
    // switch.
    case Codec::kJpeg:
      break;
  }
  return std::make_unique<JpegDepacketizer>(std::move(handler));
}

class RtpDepacketizerTable : public ::testing::TestWithParam<DepacketizerRow> {};

TEST_P(RtpDepacketizerTable, ReassemblesAccessUnits) {
  const DepacketizerRow& row = GetParam();
  std::vector<Unit> units;
  auto depacketizer = make(row.codec, row.parameterSets, [&](const RtpVideoDepacketizer::AccessUnit& unit) {
    // Copied inside the callback, because the unit gives only a pointer and a length.
    units.push_back(Unit{Bytes(unit.data, unit.data + unit.length), unit.keyFrame});
  });
  for (const RtpTestPacket& p : row.packets) {
    // Kept in a variable until push() is done, since the parsed packet's payload points into these
    // bytes.
    const Bytes bytes = p.bytes();
    RtpPacket parsed;
    ASSERT_TRUE(RtpPacket::parse(bytes.data(), bytes.size(), parsed));
    depacketizer->push(parsed);
  }
  ASSERT_EQ(units.size(), row.expected.size());
  for (std::size_t i = 0; i < units.size(); ++i) {
    EXPECT_EQ(units[i].data, row.expected[i].data) << "unit " << i;
    EXPECT_EQ(units[i].keyFrame, row.expected[i].keyFrame) << "unit " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(Packets, RtpDepacketizerTable, ::testing::ValuesIn(rows()),
                         [](const auto& row) { return std::string(row.param.name); });

// One NAL unit is spread over fragments with unbroken sequence numbers, so its size alone, not a
// loss, causes the drop.
TEST(RtpDepacketizer, OversizedUnitIsDroppedAndTheNextOneComesThrough) {
  std::vector<std::size_t> lengths;
  H264Depacketizer depacketizer([&](const RtpVideoDepacketizer::AccessUnit& unit) { lengths.push_back(unit.length); });
  const Bytes chunk(60000, 0x55);
  std::uint16_t sequence = 0;
  auto push = [&](RtpTestPacket p) {
    const Bytes bytes = p.bytes();
    RtpPacket parsed;
    ASSERT_TRUE(RtpPacket::parse(bytes.data(), bytes.size(), parsed));
    depacketizer.push(parsed);
  };
  Bytes start = {0x7C, 0x81};
  start.insert(start.end(), chunk.begin(), chunk.end());
  push(packet(sequence++, 100, false, start));
  Bytes middle = {0x7C, 0x01};
  middle.insert(middle.end(), chunk.begin(), chunk.end());
  // sent already counts the first fragment's chunk, so the loop ends once the payload pushed
  // exceeds the limit.
  for (std::size_t sent = chunk.size(); sent <= RtpVideoDepacketizer::kMaxAccessUnit; sent += chunk.size())
    push(packet(sequence++, 100, false, middle));
  push(packet(sequence++, 100, true, {0x7C, 0x41, 1}));
  push(packet(sequence++, 200, true, {0x41, 2}));
  // Just the second unit arrives: a four-byte start code and two bytes of payload.
  EXPECT_EQ(lengths, (std::vector<std::size_t>{6}));
  EXPECT_EQ(depacketizer.droppedUnits(), 1u);
}

struct RtpHeaderRow {
  const char* name;
  Bytes bytes;
  bool valid;
};

TEST(RtpPacket, HeaderFieldsThatClaimMoreThanThePacketAreRefused) {
  // Sixteen bytes: a 12-byte header and four of payload, all 9. With the extension bit set, those
  // four are read as an extension header claiming 0x0909 = 2313 words. With the padding bit set,
  // the last byte is the padding count: 0 and 5 are refused, 4 leaves a valid packet with an empty
  // payload.
  auto good = packet(1, 2, true, {9, 9, 9, 9}).bytes();
  auto withByte = [](Bytes b, std::size_t at, std::uint8_t value) {
    b[at] = value;
    return b;
  };
  const std::vector<RtpHeaderRow> table = {
      {"good", good, true},
      {"short", Bytes(good.begin(), good.begin() + 11), false},
      {"version 1", withByte(good, 0, 0x40), false},
      {"15 CSRC", withByte(good, 0, 0x8F), false},
      {"extension past end", withByte(good, 0, 0x90), false},
      {"zero padding", withByte(withByte(good, 0, 0xA0), good.size() - 1, 0), false},
      {"padding past payload", withByte(withByte(good, 0, 0xA0), good.size() - 1, 5), false},
      {"padding of whole payload", withByte(withByte(good, 0, 0xA0), good.size() - 1, 4), true},
  };
  for (const RtpHeaderRow& row : table) {
    RtpPacket parsed;
    EXPECT_EQ(RtpPacket::parse(row.bytes.data(), row.bytes.size(), parsed), row.valid) << row.name;
  }
}

// With the packet thread held, large packets fill the queue up to its bytes and no further.
TEST(CRtpStreamParser, TheQueueIsBoundedInBytes) {
  constexpr std::size_t kLimit = 1u << 20;
  constexpr std::size_t kPacket = 65000;
  CRtpStreamParser parser;
  parser.setMaxQueuedBytes(kLimit);
  testsupport::Gate gate;
  std::atomic<bool> held{false};
  // Runs on the packet thread, so waiting at the gate stops the queue from being emptied.
  parser.setUnitObserver([&](const RtpVideoDepacketizer::AccessUnit&) {
    held.store(true);
    gate.pass();
  });
  parser.Start();
  parser.setVideoTrack(CRtpStreamParser::VideoTrack{});
  for (std::uint32_t timestamp : {100u, 200u}) {
    RtpTestPacket unit;
    unit.sequence = static_cast<std::uint16_t>(timestamp);
    unit.timestamp = timestamp;
    unit.marker = true;
    unit.payload = {0x65, 0x88, 0x84, 0x00};
    const auto bytes = unit.bytes();
    parser.InputPacket(0, bytes.data(), bytes.size());
  }
  // The flood must not start earlier: a thread still running would take packets out, and the
  // counts below would not hold.
  ASSERT_TRUE(testsupport::waitFor([&] { return held.load(); }, std::chrono::seconds(5)));
  const std::uint64_t droppedBefore = parser.stats().droppedPackets;
  const std::vector<std::uint8_t> big(kPacket, 0x80);
  constexpr int kPackets = 100;
  for (int i = 0; i < kPackets; ++i) parser.InputPacket(0, big.data(), big.size());
  EXPECT_LE(parser.queuedBytes(), kLimit);
  EXPECT_GT(parser.queuedBytes(), kLimit - 2 * kPacket);
  // 1048576 / 65000 = 16 large packets fit at most, so at least 84 of the 100 must be dropped. The
  // lower bound above leaves room for two packets, 1048576 - 130000 = 918576 bytes.
  EXPECT_GE(parser.stats().droppedPackets - droppedBefore, static_cast<std::uint64_t>(kPackets - kLimit / kPacket));
  // Opened before Stop(), so that the packet thread can leave the observer and finish.
  gate.open();
  parser.Stop();
}

}  // namespace
