#include "preview/rtsp/InterleavedReassembler.h"

#include <algorithm>

InterleavedReassembler::InterleavedReassembler(PacketHandler handler) : handler_(std::move(handler)) {
  packet_.reserve(kMaxPacket);
}

void InterleavedReassembler::reset() {
  headerHeld_ = 0;
  inPacket_ = false;
  expected_ = 0;
  packet_.clear();
}

std::size_t InterleavedReassembler::feed(const std::uint8_t* data, std::size_t length) {
  std::size_t at = 0;
  while (at < length) {
    if (inPacket_) {
      const std::size_t take = std::min(expected_ - packet_.size(), length - at);
      // A packet that arrives whole is handed over from the chunk itself, without a copy.
      if (packet_.empty() && take == expected_) {
        inPacket_ = false;
        if (handler_) handler_(channel_, data + at, take);
        at += take;
        continue;
      }
      packet_.insert(packet_.end(), data + at, data + at + take);
      at += take;
      if (packet_.size() == expected_) {
        inPacket_ = false;
        if (handler_) handler_(channel_, packet_.data(), packet_.size());
        packet_.clear();
      }
      continue;
    }
    if (headerHeld_ == 0 && data[at] != kMarker) break;
    const std::size_t take = std::min(kHeaderSize - headerHeld_, length - at);
    std::copy(data + at, data + at + take, header_ + headerHeld_);
    headerHeld_ += take;
    at += take;
    if (headerHeld_ < kHeaderSize) break;
    headerHeld_ = 0;
    channel_ = header_[1];
    expected_ = static_cast<std::size_t>(header_[2]) << 8 | header_[3];
    // An empty packet carries nothing; the next header follows at once.
    inPacket_ = expected_ > 0;
  }
  return at;
}
