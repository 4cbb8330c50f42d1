#include "preview/rtsp/H265Depacketizer.h"

namespace {
enum NalType : std::uint8_t {
  kNalIrapFirst = 16,
  kNalIrapLast = 23,
  kNalVps = 32,
  kNalSps = 33,
  kNalPps = 34,
  kNalAggregation = 48,
  kNalFragment = 49,
};
constexpr std::uint8_t kFuStart = 0x80;
constexpr std::uint8_t kFuEnd = 0x40;
constexpr std::size_t kNalHeaderSize = 2;
constexpr std::size_t kMaxParameterSet = 1024;

std::uint8_t nalType(const std::uint8_t* nal) { return (nal[0] >> 1) & 0x3F; }
}  // namespace

void H265Depacketizer::setParameterSets(const std::vector<std::vector<std::uint8_t>>& sets) {
  for (const auto& set : sets) {
    if (set.size() < kNalHeaderSize || set.size() > kMaxParameterSet) continue;
    switch (nalType(set.data())) {
      case kNalVps:
        vps_ = set;
        break;
      case kNalSps:
        sps_ = set;
        break;
      case kNalPps:
        pps_ = set;
        break;
      default:
        break;
    }
  }
}

void H265Depacketizer::startUnit() {
  unitHasSets_ = unitHasIrap_ = false;
  fragmentOpen_ = false;
}

void H265Depacketizer::noteNalType(std::uint8_t type) {
  if (type >= kNalIrapFirst && type <= kNalIrapLast) unitHasIrap_ = true;
  if (type == kNalSps) unitHasSets_ = true;
}

void H265Depacketizer::appendNal(const std::uint8_t* nal, std::size_t length) {
  if (length < kNalHeaderSize) return;
  const std::uint8_t type = nalType(nal);
  noteNalType(type);
  if (length <= kMaxParameterSet) {
    if (type == kNalVps) vps_.assign(nal, nal + length);
    if (type == kNalSps) sps_.assign(nal, nal + length);
    if (type == kNalPps) pps_.assign(nal, nal + length);
  }
  appendStartCode();
  append(nal, length);
}

void H265Depacketizer::appendPayload(const RtpPacket& packet, bool gap) {
  const std::uint8_t* p = packet.payload;
  const std::size_t n = packet.payloadLength;
  if (n < kNalHeaderSize) return;
  if (gap && fragmentOpen_) {
    unit_.resize(fragmentStart_);
    unitHasIrap_ = irapBeforeFragment_;
    fragmentOpen_ = false;
  }
  const std::uint8_t type = nalType(p);
  if (type < kNalAggregation) {
    appendNal(p, n);
  } else if (type == kNalAggregation) {
    std::size_t at = kNalHeaderSize;
    while (n - at >= 2) {
      const std::size_t size = static_cast<std::size_t>(p[at]) << 8 | p[at + 1];
      at += 2;
      if (size < kNalHeaderSize || size > n - at) break;
      appendNal(p + at, size);
      at += size;
    }
  } else if (type == kNalFragment) {
    if (n < kNalHeaderSize + 2) return;
    const std::uint8_t header = p[2];
    const std::uint8_t fragmentType = header & 0x3F;
    if (header & kFuStart) {
      fragmentStart_ = unit_.size();
      irapBeforeFragment_ = unitHasIrap_;
      fragmentOpen_ = true;
      noteNalType(fragmentType);
      const std::uint8_t rebuilt[kNalHeaderSize] = {static_cast<std::uint8_t>((p[0] & 0x81) | fragmentType << 1), p[1]};
      appendStartCode();
      append(rebuilt, sizeof rebuilt);
    } else if (!fragmentOpen_) {
      return;
    }
    append(p + 3, n - 3);
    if (header & kFuEnd) fragmentOpen_ = false;
  }
}

bool H265Depacketizer::finishUnit() {
  if (fragmentOpen_) {
    unit_.resize(fragmentStart_);
    unitHasIrap_ = irapBeforeFragment_;
    fragmentOpen_ = false;
    if (unit_.empty()) return false;
  }
  if (unitHasIrap_ && !unitHasSets_ && !vps_.empty() && !sps_.empty() && !pps_.empty()) {
    std::vector<std::uint8_t> sets;
    for (const auto* set : {&vps_, &sps_, &pps_}) {
      sets.insert(sets.end(), {0, 0, 0, 1});
      sets.insert(sets.end(), set->begin(), set->end());
    }
    if (sets.size() > kMaxAccessUnit - unit_.size()) return false;
    unit_.insert(unit_.begin(), sets.begin(), sets.end());
    unitHasSets_ = true;
  }
  keyFrame_ = unitHasIrap_;
  return true;
}
