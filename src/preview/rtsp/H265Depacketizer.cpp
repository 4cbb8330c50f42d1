#include "preview/rtsp/H265Depacketizer.h"

namespace {
enum NalType : std::uint8_t {
  kNalIrapFirst = 16,
  kNalIrapLast = 23,
  kNalVps = 32,
  kNalSps = 33,
  kNalPps = 34,
  kNalLastSingle = 47,
  kNalAggregation = 48,
  kNalFragment = 49,
};

NalUnitDepacketizer::Syntax h265Syntax() {
  NalUnitDepacketizer::Syntax syntax;
  syntax.headerSize = 2;
  syntax.lastSingleType = kNalLastSingle;
  syntax.aggregationType = kNalAggregation;
  syntax.fragmentationType = kNalFragment;
  syntax.typeOf = [](const std::uint8_t* nal) { return static_cast<std::uint8_t>((nal[0] >> 1) & 0x3F); };
  // Forbidden bit and layer id of the payload header, the type of the fragment; the same TID.
  syntax.rebuildHeader = [](const std::uint8_t* payload, std::uint8_t type, std::uint8_t* out) {
    out[0] = static_cast<std::uint8_t>((payload[0] & 0x81) | type << 1);
    out[1] = payload[1];
  };
  syntax.isKeyType = [](std::uint8_t type) { return type >= kNalIrapFirst && type <= kNalIrapLast; };
  syntax.parameterSetTypes = {kNalVps, kNalSps, kNalPps};
  syntax.firstSetMakesKey = false;
  return syntax;
}
}  // namespace

H265Depacketizer::H265Depacketizer(UnitHandler handler) : NalUnitDepacketizer(std::move(handler), h265Syntax()) {}
