#include "preview/rtsp/NalUnitDepacketizer.h"

#include <algorithm>

namespace {
constexpr std::uint8_t kFuStart = 0x80;
constexpr std::uint8_t kFuEnd = 0x40;
constexpr std::size_t kFuHeaderSize = 1;
// A parameter set longer than this is not kept for later units.
constexpr std::size_t kMaxParameterSet = 1024;
constexpr std::uint8_t kStartCode[] = {0, 0, 0, 1};
}  // namespace

NalUnitDepacketizer::NalUnitDepacketizer(UnitHandler handler, Syntax syntax)
    : RtpVideoDepacketizer(std::move(handler)),
      syntax_(std::move(syntax)),
      sets_(syntax_.parameterSetTypes.size()),
      unitHasSet_(syntax_.parameterSetTypes.size(), false) {}

int NalUnitDepacketizer::parameterSetSlot(std::uint8_t type) const {
  const auto& types = syntax_.parameterSetTypes;
  const auto it = std::find(types.begin(), types.end(), type);
  return it == types.end() ? -1 : static_cast<int>(it - types.begin());
}

void NalUnitDepacketizer::keepParameterSet(std::uint8_t type, const std::uint8_t* nal, std::size_t length) {
  const int slot = parameterSetSlot(type);
  if (slot < 0 || length > kMaxParameterSet) return;
  sets_[static_cast<std::size_t>(slot)].assign(nal, nal + length);
  onParameterSet(type, nal, length);
}

void NalUnitDepacketizer::setParameterSets(const std::vector<std::vector<std::uint8_t>>& sets) {
  for (const auto& set : sets)
    if (set.size() >= syntax_.headerSize) keepParameterSet(syntax_.typeOf(set.data()), set.data(), set.size());
}

void NalUnitDepacketizer::startUnit() {
  std::fill(unitHasSet_.begin(), unitHasSet_.end(), false);
  unitHasKey_ = false;
  fragmentOpen_ = false;
}

void NalUnitDepacketizer::noteType(std::uint8_t type) {
  if (syntax_.isKeyType(type)) unitHasKey_ = true;
  const int slot = parameterSetSlot(type);
  if (slot >= 0) unitHasSet_[static_cast<std::size_t>(slot)] = true;
}

void NalUnitDepacketizer::appendNal(const std::uint8_t* nal, std::size_t length) {
  if (length < syntax_.headerSize) return;
  const std::uint8_t type = syntax_.typeOf(nal);
  noteType(type);
  keepParameterSet(type, nal, length);
  appendStartCode();
  append(nal, length);
}

void NalUnitDepacketizer::cutOpenFragment() {
  unit_.resize(fragmentStart_);
  unitHasKey_ = keyBeforeFragment_;
  fragmentOpen_ = false;
}

void NalUnitDepacketizer::appendPayload(const RtpPacket& packet, bool gap) {
  const std::uint8_t* p = packet.payload;
  const std::size_t n = packet.payloadLength;
  if (n < syntax_.headerSize) return;
  // A fragmented unit that lost a piece cannot be decoded: what was gathered of it goes.
  if (gap && fragmentOpen_) cutOpenFragment();
  const std::uint8_t type = syntax_.typeOf(p);
  if (type <= syntax_.lastSingleType) {
    appendNal(p, n);
  } else if (type == syntax_.aggregationType) {
    std::size_t at = syntax_.headerSize;
    while (n - at >= 2) {
      const std::size_t size = static_cast<std::size_t>(p[at]) << 8 | p[at + 1];
      at += 2;
      if (size < syntax_.headerSize || size > n - at) break;  // a size past the packet ends the aggregate
      appendNal(p + at, size);
      at += size;
    }
  } else if (type == syntax_.fragmentationType) {
    const std::size_t lead = syntax_.headerSize + kFuHeaderSize;
    if (n <= lead) return;
    const std::uint8_t header = p[syntax_.headerSize];
    const std::uint8_t nalType = static_cast<std::uint8_t>(syntax_.headerSize == 1 ? header & 0x1F : header & 0x3F);
    if (header & kFuStart) {
      if (fragmentOpen_) cutOpenFragment();  // the one before never ended
      fragmentStart_ = unit_.size();
      keyBeforeFragment_ = unitHasKey_;
      fragmentOpen_ = true;
      noteType(nalType);
      std::uint8_t rebuilt[2];
      syntax_.rebuildHeader(p, nalType, rebuilt);
      appendStartCode();
      append(rebuilt, syntax_.headerSize);
    } else if (!fragmentOpen_) {
      return;  // a fragment without its start
    }
    append(p + lead, n - lead);
    if (header & kFuEnd) fragmentOpen_ = false;
  }
  // Other types (MTAP, FU-B, PACI, reserved) are not sent by cameras; they are skipped.
}

bool NalUnitDepacketizer::finishUnit() {
  if (fragmentOpen_) {
    cutOpenFragment();  // a fragment without its end is cut off
    if (unit_.empty()) return false;
  }
  const bool allSetsKnown = std::none_of(sets_.begin(), sets_.end(), [](const auto& set) { return set.empty(); });
  const bool setsMissing = std::find(unitHasSet_.begin(), unitHasSet_.end(), false) != unitHasSet_.end();
  if (unitHasKey_ && setsMissing && allSetsKnown) {
    std::vector<std::uint8_t> sets;
    for (const auto& set : sets_) {
      sets.insert(sets.end(), std::begin(kStartCode), std::end(kStartCode));
      sets.insert(sets.end(), set.begin(), set.end());
    }
    if (sets.size() > kMaxAccessUnit - unit_.size()) return false;
    unit_.insert(unit_.begin(), sets.begin(), sets.end());
    std::fill(unitHasSet_.begin(), unitHasSet_.end(), true);
  }
  keyFrame_ = unitHasKey_ || (syntax_.firstSetMakesKey && !unitHasSet_.empty() && unitHasSet_.front());
  return true;
}
