#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "preview/rtsp/RtpPacket.h"

// Turns the RTP packets of one video stream into whole access units. A unit ends at the packet
// with the marker bit, or when a packet of another timestamp arrives; a unit that would grow past
// kMaxAccessUnit, or that lost a packet in a way the format cannot mend, is dropped. Called on the
// depacketizer's packet thread only.
class RtpVideoDepacketizer {
 public:
  static constexpr std::size_t kMaxAccessUnit = 16u << 20;

  struct AccessUnit {
    const std::uint8_t* data = nullptr;  // valid during the handler call
    std::size_t length = 0;
    bool keyFrame = false;
    std::uint32_t timestamp = 0;
    std::uint32_t width = 0;  // 0 while unknown
    std::uint32_t height = 0;
  };
  using UnitHandler = std::function<void(const AccessUnit& unit)>;

  explicit RtpVideoDepacketizer(UnitHandler handler);
  virtual ~RtpVideoDepacketizer() = default;
  RtpVideoDepacketizer(const RtpVideoDepacketizer&) = delete;
  RtpVideoDepacketizer& operator=(const RtpVideoDepacketizer&) = delete;

  void push(const RtpPacket& packet);
  void reset();

  std::uint64_t droppedUnits() const { return droppedUnits_; }
  std::uint64_t deliveredUnits() const { return deliveredUnits_; }

 protected:
  // Appends what the packet carries to unit_. gap: packets were lost just before this one.
  virtual void appendPayload(const RtpPacket& packet, bool gap) = 0;
  // Last touches before the unit is handed over (parameter sets, end marker); false drops it.
  virtual bool finishUnit() { return true; }
  // Clears what the codec keeps per unit.
  virtual void startUnit() {}

  // Bounded appends; past the cap the unit is marked broken.
  void append(const std::uint8_t* data, std::size_t length);
  void appendStartCode();
  void markBroken() { broken_ = true; }

  std::vector<std::uint8_t> unit_;
  bool keyFrame_ = false;
  std::uint32_t width_ = 0;
  std::uint32_t height_ = 0;

 private:
  void handOver();

  UnitHandler handler_;
  bool broken_ = false;
  bool haveTimestamp_ = false;
  std::uint32_t timestamp_ = 0;
  bool haveSequence_ = false;
  std::uint16_t lastSequence_ = 0;
  std::uint64_t droppedUnits_ = 0;
  std::uint64_t deliveredUnits_ = 0;
};
