#include "preview/rtsp/RtpVideoDepacketizer.h"

RtpVideoDepacketizer::RtpVideoDepacketizer(UnitHandler handler) : handler_(std::move(handler)) {}

void RtpVideoDepacketizer::reset() {
  unit_.clear();
  keyFrame_ = false;
  broken_ = false;
  haveTimestamp_ = false;
  haveSequence_ = false;
  startUnit();
}

void RtpVideoDepacketizer::push(const RtpPacket& packet) {
  if (haveTimestamp_ && packet.timestamp != timestamp_ && (!unit_.empty() || broken_)) handOver();
  const bool gap = haveSequence_ && static_cast<std::uint16_t>(lastSequence_ + 1) != packet.sequence;
  haveSequence_ = true;
  lastSequence_ = packet.sequence;
  haveTimestamp_ = true;
  timestamp_ = packet.timestamp;
  if (packet.payloadLength) appendPayload(packet, gap);
  if (packet.marker) handOver();
}

void RtpVideoDepacketizer::append(const std::uint8_t* data, std::size_t length) {
  if (broken_) return;
  if (length > kMaxAccessUnit - unit_.size()) {
    broken_ = true;
    return;
  }
  unit_.insert(unit_.end(), data, data + length);
}

void RtpVideoDepacketizer::appendStartCode() {
  static constexpr std::uint8_t kStartCode[] = {0, 0, 0, 1};
  append(kStartCode, sizeof kStartCode);
}

void RtpVideoDepacketizer::handOver() {
  const bool whole = !broken_ && !unit_.empty() && finishUnit() && !broken_;
  if (whole) {
    ++deliveredUnits_;
    if (handler_) handler_(AccessUnit{unit_.data(), unit_.size(), keyFrame_, timestamp_, width_, height_});
  } else if (broken_) {
    ++droppedUnits_;
  }
  unit_.clear();
  keyFrame_ = false;
  broken_ = false;
  startUnit();
}
