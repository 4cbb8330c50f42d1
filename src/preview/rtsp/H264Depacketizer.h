#pragma once

#include <cstdint>
#include <vector>

#include "preview/rtsp/RtpVideoDepacketizer.h"

// H.264 over RTP (single NAL units, STAP-A aggregates, FU-A fragments) to Annex B access units.
// A key picture that arrives without its parameter sets gets the latest ones, in-band or from
// the session description.
class H264Depacketizer : public RtpVideoDepacketizer {
 public:
  using RtpVideoDepacketizer::RtpVideoDepacketizer;

  // The sequence and picture parameter sets of the session description, as NAL units.
  void setParameterSets(const std::vector<std::vector<std::uint8_t>>& sets);

 protected:
  void appendPayload(const RtpPacket& packet, bool gap) override;
  bool finishUnit() override;
  void startUnit() override;

 private:
  void appendNal(const std::uint8_t* nal, std::size_t length);

  std::vector<std::uint8_t> sps_;
  std::vector<std::uint8_t> pps_;
  bool sizeKnown_ = false;
  bool unitHasSps_ = false;
  bool unitHasPps_ = false;
  bool unitHasIdr_ = false;
  bool idrBeforeFragment_ = false;
  bool fragmentOpen_ = false;
  std::size_t fragmentStart_ = 0;
};
