#include "preview/rtsp/RtspStreamDemux.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string_view>

namespace {

constexpr std::string_view kReplyStart = "RTSP/";
constexpr std::string_view kHeadEnd = "\r\n\r\n";
// The body of a dropped reply is skipped up to this length; past it the stream is resynchronised.
constexpr std::size_t kMaxSkippableBody = 1u << 30;

bool startsLikeReply(const std::uint8_t* data, std::size_t length) {
  const std::size_t n = std::min(length, kReplyStart.size());
  return std::memcmp(data, kReplyStart.data(), n) == 0;
}

// The Content-Length of a reply head; 0 when absent, npos when it cannot be read.
std::size_t contentLength(std::string_view head) {
  std::size_t at = 0;
  while ((at = head.find("\r\n", at)) != std::string_view::npos) {
    at += 2;
    constexpr std::string_view name = "content-length:";
    if (head.size() - at < name.size()) break;
    bool same = true;
    for (std::size_t i = 0; i < name.size() && same; ++i)
      same = static_cast<char>(std::tolower(static_cast<unsigned char>(head[at + i]))) == name[i];
    if (!same) continue;
    std::size_t i = at + name.size();
    while (i < head.size() && (head[i] == ' ' || head[i] == '\t')) ++i;
    std::size_t value = 0;
    bool digits = false;
    for (; i < head.size() && head[i] >= '0' && head[i] <= '9'; ++i) {
      digits = true;
      value = value * 10 + static_cast<std::size_t>(head[i] - '0');
      if (value > kMaxSkippableBody) return std::string_view::npos;
    }
    return digits ? value : std::string_view::npos;
  }
  return 0;
}

}  // namespace

RtspStreamDemux::RtspStreamDemux(InterleavedReassembler::PacketHandler packets, ReplyHandler replies)
    : reassembler_(std::move(packets)), replies_(std::move(replies)) {}

void RtspStreamDemux::reset() {
  reassembler_.reset();
  pending_.clear();
  discard_ = 0;
}

std::size_t RtspStreamDemux::skipToStart(const std::uint8_t* data, std::size_t length) {
  std::size_t at = 0;
  while (at < length && data[at] != InterleavedReassembler::kMarker && data[at] != kReplyStart[0]) ++at;
  return at;
}

void RtspStreamDemux::feed(const std::uint8_t* data, std::size_t length) {
  std::size_t at = 0;
  while (at < length && pending_.empty()) {
    if (discard_) {
      const std::size_t take = std::min(discard_, length - at);
      discard_ -= take;
      at += take;
      continue;
    }
    if (reassembler_.insidePacket() || data[at] == InterleavedReassembler::kMarker) {
      at += reassembler_.feed(data + at, length - at);
      continue;
    }
    if (data[at] != kReplyStart[0] || !startsLikeReply(data + at, length - at)) {
      const std::size_t skip = data[at] == kReplyStart[0] ? 1 : skipToStart(data + at, length - at);
      skipped_ += skip;
      at += skip;
      continue;
    }
    // A reply: gathered in pending_ until it is whole.
    pending_.assign(data + at, data + length);
    at = length;
  }
  if (at < length) pending_.insert(pending_.end(), data + at, data + length);
  drainPending();
}

void RtspStreamDemux::drainPending() {
  std::size_t at = 0;
  while (at < pending_.size()) {
    const std::uint8_t* data = pending_.data() + at;
    const std::size_t left = pending_.size() - at;
    if (discard_) {
      const std::size_t take = std::min(discard_, left);
      discard_ -= take;
      at += take;
      continue;
    }
    if (reassembler_.insidePacket() || data[0] == InterleavedReassembler::kMarker) {
      at += reassembler_.feed(data, left);
      continue;
    }
    if (data[0] != kReplyStart[0] || !startsLikeReply(data, left)) {
      const std::size_t skip = data[0] == kReplyStart[0] ? 1 : skipToStart(data, left);
      skipped_ += skip;
      at += skip;
      continue;
    }
    const std::string_view text(reinterpret_cast<const char*>(data), std::min(left, kMaxReplyBytes + 4));
    const std::size_t headEnd = text.find(kHeadEnd);
    if (headEnd == std::string_view::npos) {
      if (left > kMaxReplyBytes) {
        // A head without end within the cap: drop it and look for the next start behind it.
        ++droppedReplies_;
        if (badReplies_) badReplies_("a reply head longer than the cap");
        skipped_ += 1;
        at += 1;
        continue;
      }
      break;  // wait for the rest of the head
    }
    const std::size_t headLength = headEnd + kHeadEnd.size();
    const std::size_t bodyLength = contentLength(text.substr(0, headLength));
    if (bodyLength == std::string_view::npos || headLength + bodyLength > kMaxReplyBytes) {
      ++droppedReplies_;
      if (badReplies_)
        badReplies_(bodyLength == std::string_view::npos ? "a Content-Length that cannot be read"
                                                         : "a reply body longer than the cap");
      at += headLength;
      discard_ = bodyLength == std::string_view::npos ? 0 : bodyLength;
      continue;
    }
    if (left < headLength + bodyLength) break;  // wait for the rest of the body
    const std::string reply(reinterpret_cast<const char*>(data), headLength + bodyLength);
    at += headLength + bodyLength;
    if (replies_) replies_(reply);
  }
  pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(at));
}
