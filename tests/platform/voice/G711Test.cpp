// Companding against the recommendation's own values, and the code sweep.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <limits>
#include <vector>

#include "platform/voice/G711.h"

namespace {

enum class Law { kAlaw, kMulaw };

std::int16_t decode(Law law, std::uint8_t code) {
  return law == Law::kAlaw ? G711::linearFromAlaw(code) : G711::linearFromMulaw(code);
}
std::uint8_t encode(Law law, std::int16_t sample) {
  return law == Law::kAlaw ? G711::alawFromLinear(sample) : G711::mulawFromLinear(sample);
}

struct ReferenceRow {
  Law law;
  std::uint8_t code;
  std::int16_t linear;
};

// Reconstruction levels of the recommendation (13-bit A-law x 8, 14-bit mu-law x 4): the
// smallest of either sign and the largest.
const std::vector<ReferenceRow> kReferenceLevels = {
    {Law::kAlaw, 0xD5, 8},      {Law::kAlaw, 0x55, -8},   {Law::kAlaw, 0xD4, 24},     {Law::kAlaw, 0xAA, 32256},
    {Law::kAlaw, 0x2A, -32256}, {Law::kAlaw, 0x80, 5504}, {Law::kMulaw, 0xFF, 0},     {Law::kMulaw, 0x7F, 0},
    {Law::kMulaw, 0xFE, 8},     {Law::kMulaw, 0x7E, -8},  {Law::kMulaw, 0x80, 32124}, {Law::kMulaw, 0x00, -32124},
};

TEST(G711Test, CodesDecodeToTheReferenceLevels) {
  for (const ReferenceRow& row : kReferenceLevels) {
    EXPECT_EQ(decode(row.law, row.code), row.linear) << "code " << int(row.code);
  }
}

struct EncodeRow {
  Law law;
  std::int16_t linear;
  std::uint8_t code;
};

const std::vector<EncodeRow> kEncodeRows = {
    {Law::kAlaw, 0, 0xD5},
    {Law::kAlaw, 8, 0xD5},
    {Law::kAlaw, 15, 0xD5},
    {Law::kAlaw, 16, 0xD4},
    {Law::kAlaw, -1, 0x55},
    {Law::kAlaw, std::numeric_limits<std::int16_t>::max(), 0xAA},
    {Law::kAlaw, std::numeric_limits<std::int16_t>::min(), 0x2A},
    {Law::kMulaw, 0, 0xFF},
    {Law::kMulaw, 3, 0xFF},
    {Law::kMulaw, 8, 0xFE},
    {Law::kMulaw, -8, 0x7E},
    {Law::kMulaw, std::numeric_limits<std::int16_t>::max(), 0x80},
    {Law::kMulaw, std::numeric_limits<std::int16_t>::min(), 0x00},
};

TEST(G711Test, SamplesEncodeToTheReferenceCodes) {
  for (const EncodeRow& row : kEncodeRows) {
    EXPECT_EQ(int(encode(row.law, row.linear)), int(row.code)) << "sample " << row.linear;
  }
}

TEST(G711Test, EveryCodeSurvivesDecodeThenEncode) {
  for (const Law law : {Law::kAlaw, Law::kMulaw}) {
    for (int code = 0; code <= 0xFF; ++code) {
      const auto byte = static_cast<std::uint8_t>(code);
      // mu-law has two zeros; the negative one comes back as the positive one.
      const int expected = (law == Law::kMulaw && code == 0x7F) ? 0xFF : code;
      EXPECT_EQ(int(encode(law, decode(law, byte))), expected) << "code " << code;
    }
  }
}

// Width of the decision interval whose reconstruction level the code stands for.
int intervalWidth(Law law, std::uint8_t code) {
  if (law == Law::kAlaw) {
    const int segment = ((code ^ 0x55) & 0x70) >> 4;
    return segment == 0 ? 16 : 16 << (segment - 1);
  }
  const int segment = (~code & 0x70) >> 4;
  return 8 << segment;
}

// On the recommendation's own input grid (13-bit A-law, 14-bit mu-law) each sample lands on the
// level in the middle of its decision interval, and the levels rise with the sample. mu-law
// clips beyond its top decision level.
TEST(G711Test, GridSamplesLandInTheirInterval) {
  constexpr int kMulawTopDecision = 8159 * 4;
  for (const Law law : {Law::kAlaw, Law::kMulaw}) {
    const int step = law == Law::kAlaw ? 8 : 4;
    int previous = std::numeric_limits<int>::min();
    for (int sample = -32768; sample <= 32767; sample += step) {
      const std::uint8_t code = encode(law, static_cast<std::int16_t>(sample));
      const int got = decode(law, code);
      if (law == Law::kAlaw || std::abs(sample) <= kMulawTopDecision) {
        ASSERT_LE(2 * std::abs(got - sample), intervalWidth(law, code)) << "sample " << sample;
      }
      ASSERT_GE(got, previous) << "sample " << sample;
      previous = got;
    }
  }
}

}  // namespace
