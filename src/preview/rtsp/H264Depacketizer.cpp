#include "preview/rtsp/H264Depacketizer.h"

#include "preview/rtsp/H264SpsReader.h"

namespace {
enum NalType : std::uint8_t {
  kNalIdr = 5,
  kNalSps = 7,
  kNalPps = 8,
  kNalLastSingle = 23,
  kNalStapA = 24,
  kNalFuA = 28,
};

NalUnitDepacketizer::Syntax h264Syntax() {
  NalUnitDepacketizer::Syntax syntax;
  syntax.headerSize = 1;
  syntax.lastSingleType = kNalLastSingle;
  syntax.aggregationType = kNalStapA;
  syntax.fragmentationType = kNalFuA;
  syntax.typeOf = [](const std::uint8_t* nal) { return static_cast<std::uint8_t>(nal[0] & 0x1F); };
  // Forbidden bit and NRI of the indicator, the type of the fragment.
  syntax.rebuildHeader = [](const std::uint8_t* payload, std::uint8_t type, std::uint8_t* out) {
    out[0] = static_cast<std::uint8_t>((payload[0] & 0xE0) | type);
  };
  syntax.isKeyType = [](std::uint8_t type) { return type == kNalIdr; };
  syntax.parameterSetTypes = {kNalSps, kNalPps};
  syntax.firstSetMakesKey = true;
  return syntax;
}
}  // namespace

H264Depacketizer::H264Depacketizer(UnitHandler handler) : NalUnitDepacketizer(std::move(handler), h264Syntax()) {}

void H264Depacketizer::onParameterSet(std::uint8_t type, const std::uint8_t* nal, std::size_t length) {
  H264SpsReader::Size size;
  if (type == kNalSps && H264SpsReader::read(nal, length, size)) {
    width_ = size.width;
    height_ = size.height;
  }
}
