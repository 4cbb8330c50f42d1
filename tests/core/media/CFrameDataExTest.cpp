/*
 * Builds framed buffers byte by byte and checks that CFrameDataEx reads them without going past
 * their end, whatever lengths the bytes declare. Each row of the table pairs a buffer with the
 * answers the readers must give, and one parameterised test runs them. Two further tests cover the
 * setters and the lifetime rules, where the constructor's last argument decides between an own
 * copy (true) and the caller's bytes (false).
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "core/media/CDecodeFrameData.h"
#include "core/media/CFrameDataEx.h"

namespace {

// A framed buffer as the playback layer writes it: stream head, frame head, frame info, payload.
std::vector<std::uint8_t> framed(std::uint8_t kind, std::uint8_t infoLength, std::uint32_t declaredPayload,
                                 std::size_t payloadBytes, bool magic = true) {
  // The payload starts at 68 + infoLength, so 12 info bytes and 10 payload bytes give 68 + 12 + 10
  // = 90 bytes with the payload at 80. Bytes not set below stay zero.
  std::vector<std::uint8_t> bytes(CFrameDataEx::kFrameInfoOffset + infoLength + payloadBytes, 0);
  if (magic) std::memcpy(bytes.data(), "SHFL", 4);
  bytes[6] = kind;
  bytes[7] = infoLength ? 1 : 0;
  for (int i = 0; i < 16; ++i) bytes[12 + i] = static_cast<std::uint8_t>(0xA0 + i);
  bytes[44] = 1;  // audio
  bytes[45] = infoLength;
  // Lowest byte first: 100000 is 0x186A0 and is stored as A0 86 01 00. It is independent of
  // payloadBytes, so a row can declare more than it holds.
  for (int i = 0; i < 4; ++i) bytes[48 + i] = static_cast<std::uint8_t>(declaredPayload >> (8 * i));
  for (std::size_t i = 0; i < payloadBytes; ++i) bytes[68 + infoLength + i] = static_cast<std::uint8_t>(i + 1);
  return bytes;
}

// Cuts the tail only; the lengths declared in the heads stay as written and may now point past the
// end.
std::vector<std::uint8_t> truncated(std::vector<std::uint8_t> bytes, std::size_t length) {
  bytes.resize(length);
  return bytes;
}

struct ReaderRow {
  const char* name;
  std::vector<std::uint8_t> bytes;
  std::uint8_t streamKind;
  std::uint8_t infoFlag;
  bool headField;  // the 16 bytes at 12-27 are read (else zeros)
  bool frameHead;  // a frame head is found
  std::uint8_t frameType;
  bool frameInfo;
  long payloadOffset;  // -1: none
  std::uint32_t payloadLength;
};

class CFrameDataExReaderTest : public ::testing::TestWithParam<ReaderRow> {};

TEST_P(CFrameDataExReaderTest, ReadsWithinTheBuffer) {
  const ReaderRow& row = GetParam();
  // The frame borrows this copy, so it must outlive the frame, and GetPayload can be compared with
  // its address.
  std::vector<std::uint8_t> bytes = row.bytes;
  CFrameDataEx frame(bytes.data(), static_cast<std::uint32_t>(bytes.size()), false);
  EXPECT_EQ(frame.GetStreamKind(), row.streamKind);
  EXPECT_EQ(frame.GetInfoFlag(), row.infoFlag);
  const auto field = frame.GetHeadField();
  EXPECT_EQ(field[0], row.headField ? 0xA0 : 0);
  EXPECT_EQ(field[15], row.headField ? 0xAF : 0);
  EXPECT_EQ(frame.GetFrameHead() != nullptr, row.frameHead);
  std::uint8_t head[CFrameDataEx::kFrameHeadSize];
  EXPECT_EQ(frame.CopyFrameHead(head), row.frameHead);
  EXPECT_EQ(frame.GetFrameType(), row.frameType);
  EXPECT_EQ(frame.GetFrameInfo() != nullptr, row.frameInfo);
  if (row.payloadOffset < 0) {
    EXPECT_EQ(frame.GetPayload(), nullptr);
  } else {
    EXPECT_EQ(frame.GetPayload(), bytes.data() + row.payloadOffset);
  }
  EXPECT_EQ(frame.GetPayloadLength(), row.payloadLength);
  std::uint8_t streamHead[CFrameDataEx::kStreamHeadSize];
  EXPECT_EQ(frame.CopyStreamHead(streamHead), bytes.size() >= CFrameDataEx::kStreamHeadSize);
}

// A bare kind takes everything after the 44-byte stream head as payload and ignores the declared
// 99: BareKind11 has 68 + 3 = 71 bytes, so 71 - 44 = 27. InfoPastTheEnd needs 68 + 200 = 268 bytes
// but has 100, so neither info nor payload is given. NoMagic stores kind 11, yet it reads as 0 and
// the buffer is treated as framed.
INSTANTIATE_TEST_SUITE_P(
    Buffers, CFrameDataExReaderTest,
    ::testing::Values(
        ReaderRow{"WithInfo", framed(0, 12, 10, 10), 0, 1, true, true, 1, true, 80, 10},
        ReaderRow{"WithoutInfo", framed(0, 0, 5, 5), 0, 0, true, true, 1, false, 68, 5},
        // The head announces more than the buffer holds: the length is cut to what is there.
        ReaderRow{"PayloadLongerThanBuffer", framed(0, 12, 100000, 4), 0, 1, true, true, 1, true, 80, 4},
        // The frame info length points past the end.
        ReaderRow{"InfoPastTheEnd", truncated(framed(0, 200, 0, 0), 100), 0, 1, true, true, 1, false, -1, 0},
        ReaderRow{"BareKind11", framed(11, 0, 99, 3), 11, 0, true, false, 0, false, 44, 27},
        ReaderRow{"BareKind12", framed(12, 0, 99, 0), 12, 0, true, false, 0, false, 44, 24},
        ReaderRow{"NoMagic", framed(11, 0, 2, 2, false), 0, 0, false, true, 1, false, 68, 2},
        ReaderRow{"StreamHeadOnly", truncated(framed(0, 0, 0, 0), 50), 0, 0, true, false, 0, false, -1, 0},
        ReaderRow{"ShortOfAStreamHead", std::vector<std::uint8_t>(20, 0x53), 0, 0, false, false, 0, false, -1, 0},
        ReaderRow{"Empty", {}, 0, 0, false, false, 0, false, -1, 0}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(CFrameDataExTest, SettersWriteTheHeadAndRefuseShortBuffers) {
  std::vector<std::uint8_t> bytes = framed(0, 0, 0, 0);
  CFrameDataEx frame(bytes.data(), static_cast<std::uint32_t>(bytes.size()), false);
  EXPECT_TRUE(frame.SetStreamKind(11));
  EXPECT_TRUE(frame.SetHeadWord36(0x04030201));
  EXPECT_EQ(bytes[6], 11);  // borrowed: the caller's bytes change
  EXPECT_EQ(bytes[36], 1);
  EXPECT_EQ(bytes[39], 4);

  // One byte short of the stream head. Both fields would fit (byte 6 and bytes 36-39), so the
  // refusal depends on the whole head, not on the field.
  std::vector<std::uint8_t> shortBytes(43, 0);
  CFrameDataEx shortFrame(shortBytes.data(), static_cast<std::uint32_t>(shortBytes.size()), true);
  EXPECT_FALSE(shortFrame.SetStreamKind(11));
  EXPECT_FALSE(shortFrame.SetHeadWord36(1));
  std::uint8_t head[CFrameDataEx::kStreamHeadSize];
  EXPECT_FALSE(shortFrame.CopyStreamHead(head));
}

// An own copy goes when its last reference does; a borrowed buffer stays with its maker.
TEST(CFrameDataExTest, OwnCopyDeletesItselfAtTheLastRelease) {
  std::vector<std::uint8_t> bytes = {1, 2, 3};
  auto* own = new CDecodeFrameData(bytes.data(), 3, true);
  bytes[0] = 9;
  EXPECT_EQ(own->GetData()[0], 1);
  EXPECT_NE(own->GetData(), bytes.data());
  // The count starts at zero: a new object has no reference until the first AddRef.
  EXPECT_EQ(own->AddRef(), 1u);
  EXPECT_EQ(own->AddRef(), 2u);
  EXPECT_EQ(own->Release(), 1u);
  EXPECT_EQ(own->Release(), 0u);  // deleted here; ASan reports a leak or a double free otherwise

  // unique_ptr does the deleting here, so Release must not delete a borrowed object at zero: it is
  // still used after that and would be freed twice.
  auto borrowed = std::make_unique<CDecodeFrameData>(bytes.data(), 3, false);
  EXPECT_EQ(borrowed->pictureType_, CDecodeFrameData::kPictureNone);
  EXPECT_EQ(borrowed->width_, 0u);
  EXPECT_EQ(borrowed->time_, 0u);
  EXPECT_EQ(borrowed->AddRef(), 1u);
  EXPECT_EQ(borrowed->Release(), 0u);
  EXPECT_EQ(borrowed->Release(), 0u);  // never below zero
  EXPECT_EQ(borrowed->GetData(), bytes.data());
  EXPECT_EQ(borrowed->GetLength(), 3u);
}

}  // namespace
