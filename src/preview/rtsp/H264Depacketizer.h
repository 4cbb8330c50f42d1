#pragma once

#include <cstdint>

#include "preview/rtsp/NalUnitDepacketizer.h"

// H.264 over RTP (single NAL units, STAP-A aggregates, FU-A fragments) to Annex B access units,
// with the picture size of the latest sequence parameter set.
class H264Depacketizer : public NalUnitDepacketizer {
 public:
  explicit H264Depacketizer(UnitHandler handler);

 protected:
  void onParameterSet(std::uint8_t type, const std::uint8_t* nal, std::size_t length) override;
};
