#pragma once

#include <cstdint>
#include <vector>

#include "preview/rtsp/RtpVideoDepacketizer.h"

// JPEG over RTP (baseline, types 0 and 1 with or without restart markers) to whole JFIF pictures:
// the headers the packets leave out are rebuilt from the type, the Q factor (or the in-band
// tables) and the size. A picture whose fragments do not follow on from each other is dropped.
class JpegDepacketizer : public RtpVideoDepacketizer {
 public:
  using RtpVideoDepacketizer::RtpVideoDepacketizer;

 protected:
  void appendPayload(const RtpPacket& packet, bool gap) override;
  bool finishUnit() override;
  void startUnit() override;

 private:
  void writeHeaders(std::uint8_t type, const std::uint8_t* tables, std::size_t tableLength, std::uint8_t tablePrecision,
                    std::uint16_t restartInterval);

  bool started_ = false;
  std::size_t scanStart_ = 0;  // where the entropy-coded data begins in unit_
};
