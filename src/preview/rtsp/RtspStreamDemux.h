#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "preview/rtsp/InterleavedReassembler.h"

// Splits the byte stream of an RTSP connection into interleaved packets and whole replies. A reply
// is its head up to the empty line plus the Content-Length bytes of its body; several may come in
// one read and one may span several. Bytes that are neither are skipped up to the next "$" or
// reply start. Called on the connection's receive thread only.
class RtspStreamDemux {
 public:
  // No reply head or body may exceed this; a longer one is dropped.
  static constexpr std::size_t kMaxReplyBytes = 16384;

  using ReplyHandler = std::function<void(const std::string& reply)>;
  // Told of each reply that cannot be one (a head or body over the cap, a Content-Length that
  // cannot be read), with what was wrong; the reply is dropped.
  using BadReplyHandler = std::function<void(const char* what)>;

  RtspStreamDemux(InterleavedReassembler::PacketHandler packets, ReplyHandler replies);

  void setBadReplyHandler(BadReplyHandler handler) { badReplies_ = std::move(handler); }

  void feed(const std::uint8_t* data, std::size_t length);
  void reset();

  // Bytes skipped as belonging to nothing, and replies dropped as too long.
  std::size_t skippedBytes() const { return skipped_; }
  std::size_t droppedReplies() const { return droppedReplies_; }

 private:
  // Works off pending_ until it needs more bytes.
  void drainPending();
  // Skips bytes up to the next possible start; returns the count skipped.
  static std::size_t skipToStart(const std::uint8_t* data, std::size_t length);

  InterleavedReassembler reassembler_;
  ReplyHandler replies_;
  BadReplyHandler badReplies_;
  std::vector<std::uint8_t> pending_;  // a reply being gathered, and what came behind it
  std::size_t discard_ = 0;            // body bytes of a dropped reply still to skip
  std::size_t skipped_ = 0;
  std::size_t droppedReplies_ = 0;
};
