#include "preview/rtsp/H264SpsReader.h"

#include <algorithm>
#include <vector>

namespace {

constexpr std::uint8_t kNalTypeSps = 7;
// An SPS holds no more than this many bytes worth reading.
constexpr std::size_t kMaxSpsBytes = 512;

// Reads bits of an RBSP; past its end every read fails and sets the failed flag.
class BitReader {
 public:
  BitReader(const std::uint8_t* data, std::size_t length) : data_(data), bits_(length * 8) {}

  std::uint32_t bits(int count) {
    std::uint32_t value = 0;
    for (int i = 0; i < count; ++i) value = value << 1 | bit();
    return value;
  }
  std::uint32_t bit() {
    if (at_ >= bits_) {
      failed_ = true;
      return 0;
    }
    const std::uint32_t value = (data_[at_ / 8] >> (7 - at_ % 8)) & 1;
    ++at_;
    return value;
  }
  std::uint32_t ue() {
    int zeros = 0;
    while (!failed_ && bit() == 0) {
      if (++zeros > 31) {
        failed_ = true;
        return 0;
      }
    }
    if (failed_) return 0;
    return static_cast<std::uint32_t>((std::uint64_t{1} << zeros) - 1 + bits(zeros));
  }
  std::int32_t se() {
    const std::uint32_t k = ue();
    return (k & 1) ? static_cast<std::int32_t>((k + 1) / 2) : -static_cast<std::int32_t>(k / 2);
  }
  bool failed() const { return failed_; }
  void fail() { failed_ = true; }

 private:
  const std::uint8_t* data_;
  std::size_t bits_;
  std::size_t at_ = 0;
  bool failed_ = false;
};

void skipScalingList(BitReader& reader, int size) {
  std::int32_t last = 8, next = 8;
  for (int j = 0; j < size && !reader.failed(); ++j) {
    if (next != 0) {
      // A delta outside a byte's range marks a damaged set (and would overflow the sum).
      const std::int32_t delta = reader.se();
      if (delta < -128 || delta > 127) {
        reader.fail();
        return;
      }
      next = (last + delta + 256) % 256;
    }
    last = next == 0 ? last : next;
  }
}

}  // namespace

bool H264SpsReader::read(const std::uint8_t* nal, std::size_t length, Size& out) {
  if (!nal || length < 4 || (nal[0] & 0x1F) != kNalTypeSps) return false;
  // Without the emulation-prevention bytes.
  std::vector<std::uint8_t> rbsp;
  rbsp.reserve(std::min(length, kMaxSpsBytes));
  for (std::size_t i = 1, zeros = 0; i < length && rbsp.size() < kMaxSpsBytes; ++i) {
    if (zeros >= 2 && nal[i] == 3) {
      zeros = 0;
      continue;
    }
    zeros = nal[i] == 0 ? zeros + 1 : 0;
    rbsp.push_back(nal[i]);
  }
  BitReader r(rbsp.data(), rbsp.size());
  const std::uint32_t profile = r.bits(8);
  r.bits(8);  // constraint flags and reserved bits
  r.bits(8);  // level
  r.ue();     // seq_parameter_set_id
  std::uint32_t chromaFormat = 1;
  if (profile == 100 || profile == 110 || profile == 122 || profile == 244 || profile == 44 || profile == 83 ||
      profile == 86 || profile == 118 || profile == 128 || profile == 138 || profile == 139 || profile == 134 ||
      profile == 135 || profile == 144) {
    chromaFormat = r.ue();
    if (chromaFormat == 3) r.bit();  // separate_colour_plane_flag
    r.ue();                          // bit_depth_luma_minus8
    r.ue();                          // bit_depth_chroma_minus8
    r.bit();                         // qpprime_y_zero_transform_bypass_flag
    if (r.bit()) {                   // seq_scaling_matrix_present_flag
      const int lists = chromaFormat == 3 ? 12 : 8;
      for (int i = 0; i < lists && !r.failed(); ++i)
        if (r.bit()) skipScalingList(r, i < 6 ? 16 : 64);
    }
  }
  r.ue();  // log2_max_frame_num_minus4
  const std::uint32_t pocType = r.ue();
  if (pocType == 0) {
    r.ue();
  } else if (pocType == 1) {
    r.bit();
    r.se();
    r.se();
    const std::uint32_t cycle = r.ue();
    for (std::uint32_t i = 0; i < cycle && i < 256 && !r.failed(); ++i) r.se();
  }
  r.ue();   // max_num_ref_frames
  r.bit();  // gaps_in_frame_num_value_allowed_flag
  const std::uint32_t widthMbs = r.ue() + 1;
  const std::uint32_t heightMapUnits = r.ue() + 1;
  if (r.failed() || widthMbs > 1024 || heightMapUnits > 1024) return false;
  const std::uint32_t frameMbsOnly = r.bit();
  std::uint32_t width = widthMbs * 16;
  std::uint32_t height = heightMapUnits * 16 * (frameMbsOnly ? 1 : 2);
  if (!frameMbsOnly) r.bit();  // mb_adaptive_frame_field_flag
  r.bit();                     // direct_8x8_inference_flag
  if (r.bit()) {               // frame_cropping_flag
    const std::uint32_t left = r.ue(), right = r.ue(), top = r.ue(), bottom = r.ue();
    const std::uint32_t cropX = chromaFormat == 0 || chromaFormat == 3 ? 1 : 2;
    const std::uint32_t cropY = (chromaFormat == 1 ? 2 : 1) * (frameMbsOnly ? 1 : 2);
    const std::uint64_t cutX = (std::uint64_t{left} + right) * cropX, cutY = (std::uint64_t{top} + bottom) * cropY;
    if (!r.failed() && cutX < width && cutY < height) {
      width -= static_cast<std::uint32_t>(cutX);
      height -= static_cast<std::uint32_t>(cutY);
    }
  }
  // Cameras that code 1080 lines as 1088 without a crop still show 1080.
  if (height == 1088) height = 1080;
  out = Size{width, height};
  return true;
}
