#pragma once

#include "preview/rtsp/NalUnitDepacketizer.h"

// H.265 over RTP (single NAL units, aggregation packets, fragmentation units; no DONL fields) to
// Annex B access units.
class H265Depacketizer : public NalUnitDepacketizer {
 public:
  explicit H265Depacketizer(UnitHandler handler);
};
