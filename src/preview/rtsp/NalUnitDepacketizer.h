#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "preview/rtsp/RtpVideoDepacketizer.h"

// The part H.264 and H.265 over RTP share: single NAL units, aggregation packets (a 16-bit size
// before each unit) and fragmentation units, to Annex B. A fragmented unit that lost a piece, or
// its end, is cut off; a key picture without its parameter sets gets the latest ones, in-band or
// from the session description. The codec gives the header layout and the unit types.
class NalUnitDepacketizer : public RtpVideoDepacketizer {
 public:
  struct Syntax {
    std::size_t headerSize;          // of a NAL unit: 1 (H.264) or 2 (H.265)
    std::uint8_t lastSingleType;     // types up to this one are single NAL units
    std::uint8_t aggregationType;    // STAP-A / AP
    std::uint8_t fragmentationType;  // FU-A / FU
    std::uint8_t (*typeOf)(const std::uint8_t* nal);
    // The NAL header a fragment stands for, from the packet's header and the fragment's type.
    void (*rebuildHeader)(const std::uint8_t* payload, std::uint8_t type, std::uint8_t* out);
    bool (*isKeyType)(std::uint8_t type);
    std::vector<std::uint8_t> parameterSetTypes;  // in the order they go before a key picture
    bool firstSetMakesKey;                        // a unit with the first set is a key unit as well
  };

  NalUnitDepacketizer(UnitHandler handler, Syntax syntax);

  // The parameter sets of the session description, as NAL units.
  void setParameterSets(const std::vector<std::vector<std::uint8_t>>& sets);

 protected:
  // Told of every parameter set, in-band or from the description.
  virtual void onParameterSet(std::uint8_t /*type*/, const std::uint8_t* /*nal*/, std::size_t /*length*/) {}

  void appendPayload(const RtpPacket& packet, bool gap) override;
  bool finishUnit() override;
  void startUnit() override;

 private:
  void appendNal(const std::uint8_t* nal, std::size_t length);
  void noteType(std::uint8_t type);
  // The slot of a parameter-set type; -1 for other types.
  int parameterSetSlot(std::uint8_t type) const;
  void keepParameterSet(std::uint8_t type, const std::uint8_t* nal, std::size_t length);
  void cutOpenFragment();

  const Syntax syntax_;
  std::vector<std::vector<std::uint8_t>> sets_;  // by slot
  std::vector<bool> unitHasSet_;                 // by slot
  bool unitHasKey_ = false;
  bool keyBeforeFragment_ = false;
  bool fragmentOpen_ = false;
  std::size_t fragmentStart_ = 0;
};
