#include "preview/rtsp/H264Depacketizer.h"

#include "preview/rtsp/H264SpsReader.h"

namespace {
enum NalType : std::uint8_t {
  kNalIdr = 5,
  kNalSps = 7,
  kNalPps = 8,
  kNalStapA = 24,
  kNalFuA = 28,
};
constexpr std::uint8_t kFuStart = 0x80;
constexpr std::uint8_t kFuEnd = 0x40;
// A parameter set longer than this is not kept for later units.
constexpr std::size_t kMaxParameterSet = 1024;
}  // namespace

void H264Depacketizer::setParameterSets(const std::vector<std::vector<std::uint8_t>>& sets) {
  for (const auto& set : sets) {
    if (set.empty() || set.size() > kMaxParameterSet) continue;
    const std::uint8_t type = set[0] & 0x1F;
    if (type == kNalSps) {
      sps_ = set;
      H264SpsReader::Size size;
      if (!sizeKnown_ && H264SpsReader::read(set.data(), set.size(), size)) {
        width_ = size.width;
        height_ = size.height;
        sizeKnown_ = true;
      }
    } else if (type == kNalPps) {
      pps_ = set;
    }
  }
}

void H264Depacketizer::startUnit() {
  unitHasSps_ = unitHasPps_ = unitHasIdr_ = false;
  fragmentOpen_ = false;
}

void H264Depacketizer::appendNal(const std::uint8_t* nal, std::size_t length) {
  if (!length) return;
  const std::uint8_t type = nal[0] & 0x1F;
  if (type == kNalSps) {
    unitHasSps_ = true;
    if (length <= kMaxParameterSet) sps_.assign(nal, nal + length);
    H264SpsReader::Size size;
    if (H264SpsReader::read(nal, length, size) && (size.width != width_ || size.height != height_)) {
      width_ = size.width;
      height_ = size.height;
      sizeKnown_ = true;
    }
  } else if (type == kNalPps) {
    unitHasPps_ = true;
    if (length <= kMaxParameterSet) pps_.assign(nal, nal + length);
  } else if (type == kNalIdr) {
    unitHasIdr_ = true;
  }
  appendStartCode();
  append(nal, length);
}

void H264Depacketizer::appendPayload(const RtpPacket& packet, bool gap) {
  const std::uint8_t* p = packet.payload;
  const std::size_t n = packet.payloadLength;
  const std::uint8_t type = p[0] & 0x1F;
  if (gap && fragmentOpen_) {
    // The fragmented NAL unit lost a piece: what was gathered of it goes.
    unit_.resize(fragmentStart_);
    unitHasIdr_ = idrBeforeFragment_;
    fragmentOpen_ = false;
  }
  if (type >= 1 && type <= 23) {
    appendNal(p, n);
  } else if (type == kNalStapA) {
    std::size_t at = 1;
    while (n - at >= 2) {
      const std::size_t size = static_cast<std::size_t>(p[at]) << 8 | p[at + 1];
      at += 2;
      if (size == 0 || size > n - at) break;  // a size past the packet ends the aggregate
      appendNal(p + at, size);
      at += size;
    }
  } else if (type == kNalFuA) {
    if (n < 3) return;
    const std::uint8_t header = p[1];
    const std::uint8_t nalType = header & 0x1F;
    if (header & kFuStart) {
      fragmentStart_ = unit_.size();
      idrBeforeFragment_ = unitHasIdr_;
      fragmentOpen_ = true;
      if (nalType == kNalIdr) unitHasIdr_ = true;
      const std::uint8_t rebuilt = static_cast<std::uint8_t>((p[0] & 0xE0) | nalType);
      appendStartCode();
      append(&rebuilt, 1);
    } else if (!fragmentOpen_) {
      return;  // a fragment without its start cannot be decoded
    }
    append(p + 2, n - 2);
    if (header & kFuEnd) fragmentOpen_ = false;
  }
  // Other types (MTAP, FU-B, reserved) are not sent by cameras; they are skipped.
}

bool H264Depacketizer::finishUnit() {
  if (fragmentOpen_) {
    unit_.resize(fragmentStart_);  // a fragment without its end is cut off
    unitHasIdr_ = idrBeforeFragment_;
    fragmentOpen_ = false;
    if (unit_.empty()) return false;
  }
  if (unitHasIdr_ && (!unitHasSps_ || !unitHasPps_) && !sps_.empty() && !pps_.empty()) {
    std::vector<std::uint8_t> sets;
    sets.reserve(sps_.size() + pps_.size() + 8);
    for (const auto* set : {&sps_, &pps_}) {
      sets.insert(sets.end(), {0, 0, 0, 1});
      sets.insert(sets.end(), set->begin(), set->end());
    }
    if (sets.size() > kMaxAccessUnit - unit_.size()) return false;
    unit_.insert(unit_.begin(), sets.begin(), sets.end());
    unitHasSps_ = true;
  }
  keyFrame_ = unitHasIdr_ || unitHasSps_;
  return true;
}
