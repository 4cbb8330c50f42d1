#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

// Gathers the interleaved packets of an RTSP connection ("$", channel, 16-bit big-endian length,
// then that many bytes) from chunks cut anywhere, a header included. Each whole packet goes to the
// handler once. Called on the connection's receive thread only.
class InterleavedReassembler {
 public:
  static constexpr std::size_t kHeaderSize = 4;
  static constexpr std::uint8_t kMarker = '$';
  static constexpr std::size_t kMaxPacket = 65535;

  // data is valid only during the call.
  using PacketHandler = std::function<void(std::uint8_t channel, const std::uint8_t* data, std::size_t length)>;

  explicit InterleavedReassembler(PacketHandler handler);

  // Takes bytes while they are packets or the rest of one, and returns how many it took. It stops
  // at the first byte between packets that is not "$": what follows is not interleaved data and
  // belongs to the caller (a reply, or bytes to skip).
  std::size_t feed(const std::uint8_t* data, std::size_t length);
  // Inside a header or a packet: the next bytes belong here whatever they are.
  bool insidePacket() const { return headerHeld_ > 0 || inPacket_; }
  void reset();

 private:
  PacketHandler handler_;
  std::uint8_t header_[kHeaderSize] = {};
  std::size_t headerHeld_ = 0;
  bool inPacket_ = false;
  std::uint8_t channel_ = 0;
  std::size_t expected_ = 0;
  std::vector<std::uint8_t> packet_;
};
