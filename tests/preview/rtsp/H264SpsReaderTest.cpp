#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "preview/rtsp/H264SpsReader.h"

namespace {

// Writes the fields of an SPS bit by bit, as an encoder would.
class SpsWriter {
 public:
  void bits(std::uint32_t value, int count) {
    for (int i = count - 1; i >= 0; --i) bit((value >> i) & 1);
  }
  void se(std::int32_t value) {
    ue(value > 0 ? 2 * static_cast<std::uint32_t>(value) - 1 : 2 * static_cast<std::uint32_t>(-std::int64_t{value}));
  }
  void ue(std::uint32_t value) {
    const std::uint32_t coded = value + 1;
    int length = 0;
    while ((coded >> length) > 1) ++length;
    bits(0, length);
    bits(coded, length + 1);
  }
  std::vector<std::uint8_t> finish() {
    bit(1);  // rbsp stop bit
    while (used_ % 8) bit(0);
    return bytes_;
  }

 private:
  void bit(std::uint32_t b) {
    if (used_ % 8 == 0) bytes_.push_back(0);
    if (b) bytes_.back() |= static_cast<std::uint8_t>(0x80 >> (used_ % 8));
    ++used_;
  }
  std::vector<std::uint8_t> bytes_;
  std::size_t used_ = 0;
};

struct SpsRow {
  const char* name;
  std::uint32_t profile;
  std::uint32_t widthMbs;
  std::uint32_t heightUnits;
  bool frameMbsOnly;
  std::uint32_t cropBottom;  // in chroma rows of two lines
  std::uint32_t width;
  std::uint32_t height;
};

std::vector<std::uint8_t> makeSps(const SpsRow& row) {
  SpsWriter w;
  w.bits(0x67, 8);
  w.bits(row.profile, 8);
  w.bits(0, 8);
  w.bits(40, 8);
  w.ue(0);
  if (row.profile == 100) {
    w.ue(1);  // 4:2:0
    w.ue(0);
    w.ue(0);
    w.bits(0, 1);
    w.bits(0, 1);
  }
  w.ue(0);       // log2_max_frame_num_minus4
  w.ue(0);       // pic_order_cnt_type
  w.ue(0);       // log2_max_pic_order_cnt_lsb_minus4
  w.ue(1);       // max_num_ref_frames
  w.bits(0, 1);  // gaps
  w.ue(row.widthMbs - 1);
  w.ue(row.heightUnits - 1);
  w.bits(row.frameMbsOnly ? 1 : 0, 1);
  if (!row.frameMbsOnly) w.bits(0, 1);
  w.bits(1, 1);  // direct_8x8_inference_flag
  w.bits(row.cropBottom ? 1 : 0, 1);
  if (row.cropBottom) {
    w.ue(0);
    w.ue(0);
    w.ue(0);
    w.ue(row.cropBottom);
  }
  w.bits(0, 1);  // vui_parameters_present_flag
  return w.finish();
}

class H264SpsReaderTable : public ::testing::TestWithParam<SpsRow> {};

TEST_P(H264SpsReaderTable, GivesThePictureSize) {
  const SpsRow& row = GetParam();
  const auto sps = makeSps(row);
  H264SpsReader::Size size;
  ASSERT_TRUE(H264SpsReader::read(sps.data(), sps.size(), size));
  EXPECT_EQ(size.width, row.width);
  EXPECT_EQ(size.height, row.height);
  // Cut anywhere, the reader stays inside the bytes.
  for (std::size_t cut = 0; cut < sps.size(); ++cut) H264SpsReader::read(sps.data(), cut, size);
}

INSTANTIATE_TEST_SUITE_P(Sizes, H264SpsReaderTable,
                         ::testing::Values(SpsRow{"Baseline1088CountsAs1080", 66, 120, 68, true, 0, 1920, 1080},
                                           SpsRow{"HighCropped1080", 100, 120, 68, true, 4, 1920, 1080},
                                           SpsRow{"HighCif", 100, 22, 18, true, 0, 352, 288},
                                           SpsRow{"Fields", 77, 45, 18, false, 0, 720, 576},
                                           SpsRow{"Uhd", 100, 240, 135, true, 0, 3840, 2160}),
                         [](const auto& row) { return std::string(row.param.name); });

// A High profile 352x288 set whose first scaling list carries the given deltas; the list ends
// early where the running scale reaches zero.
std::vector<std::uint8_t> makeScaledSps(const std::vector<std::int32_t>& deltas) {
  SpsWriter w;
  w.bits(0x67, 8);
  w.bits(100, 8);
  w.bits(0, 8);
  w.bits(40, 8);
  w.ue(0);
  w.ue(1);  // 4:2:0
  w.ue(0);
  w.ue(0);
  w.bits(0, 1);
  w.bits(1, 1);  // seq_scaling_matrix_present_flag
  w.bits(1, 1);  // the first list is present
  for (std::int32_t delta : deltas) w.se(delta);
  for (int i = 1; i < 8; ++i) w.bits(0, 1);  // the other seven are absent
  w.ue(0);                                   // log2_max_frame_num_minus4
  w.ue(0);                                   // pic_order_cnt_type
  w.ue(0);                                   // log2_max_pic_order_cnt_lsb_minus4
  w.ue(1);                                   // max_num_ref_frames
  w.bits(0, 1);                              // gaps
  w.ue(21);                                  // 22 macroblocks wide
  w.ue(17);                                  // 18 high
  w.bits(1, 1);                              // frame_mbs_only_flag
  w.bits(1, 1);                              // direct_8x8_inference_flag
  w.bits(0, 1);                              // no cropping
  w.bits(0, 1);                              // no VUI
  return w.finish();
}

TEST(H264SpsReader, ReadsPastScalingListsAndRefusesDeltasOutOfRange) {
  struct Row {
    std::vector<std::int32_t> deltas;
    bool readable;
  };
  // 8 - 8 ends the list at once; -128 and 127 are the extremes a byte allows. Of the four out
  // of range, the first two overflowed the running sum of a reader that trusted them.
  const Row rows[] = {{{-8}, true},          {{4, -12}, true},       {{-128, 127, 1, -8}, true},
                      {{2147483647}, false}, {{-2147483647}, false}, {{128}, false},
                      {{-129}, false}};
  for (const Row& row : rows) {
    const auto sps = makeScaledSps(row.deltas);
    H264SpsReader::Size size;
    ASSERT_EQ(H264SpsReader::read(sps.data(), sps.size(), size), row.readable) << row.deltas.front();
    if (row.readable) {
      EXPECT_EQ(size.width, 352u);
      EXPECT_EQ(size.height, 288u);
    }
  }
}

TEST(H264SpsReader, RefusesOtherNalTypes) {
  const std::uint8_t pps[] = {0x68, 0xCE, 0x3C, 0x80};
  H264SpsReader::Size size;
  EXPECT_FALSE(H264SpsReader::read(pps, sizeof pps, size));
}

}  // namespace
