#pragma once

#include <cstdint>
#include <vector>

#include "preview/rtsp/RtpVideoDepacketizer.h"

// H.265 over RTP (single NAL units, aggregation packets, fragmentation units; no DONL fields) to
// Annex B access units. A key picture without its parameter sets gets the latest ones.
class H265Depacketizer : public RtpVideoDepacketizer {
 public:
  using RtpVideoDepacketizer::RtpVideoDepacketizer;

  // The VPS, SPS and PPS of the session description, as NAL units.
  void setParameterSets(const std::vector<std::vector<std::uint8_t>>& sets);

 protected:
  void appendPayload(const RtpPacket& packet, bool gap) override;
  bool finishUnit() override;
  void startUnit() override;

 private:
  void appendNal(const std::uint8_t* nal, std::size_t length);
  void noteNalType(std::uint8_t type);

  std::vector<std::uint8_t> vps_;
  std::vector<std::uint8_t> sps_;
  std::vector<std::uint8_t> pps_;
  bool unitHasSets_ = false;
  bool unitHasIrap_ = false;
  bool irapBeforeFragment_ = false;
  bool fragmentOpen_ = false;
  std::size_t fragmentStart_ = 0;
};
