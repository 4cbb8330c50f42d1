#include "core/media/CFrameDataEx.h"

#include <algorithm>
#include <cstring>
#include <mutex>

namespace {

constexpr std::uint8_t kMagic[4] = {'S', 'H', 'F', 'L'};
constexpr std::size_t kStreamKindOffset = 6;
constexpr std::size_t kInfoFlagOffset = 7;
constexpr std::size_t kHeadFieldOffset = 12;
constexpr std::size_t kHeadWord36Offset = 36;
constexpr std::size_t kFrameInfoLengthOffset = 1;
constexpr std::size_t kPayloadLengthOffset = 4;

std::uint32_t readLe32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

void writeLe32(std::uint8_t* p, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

}  // namespace

CFrameDataEx::CFrameDataEx(std::uint8_t* data, std::uint32_t length, bool copy)
    : data_(data), length_(data ? length : 0), ownCopy_(copy) {
  if (copy) {
    copy_.assign(data, data + length_);
    data_ = copy_.data();
  }
}

CFrameDataEx::~CFrameDataEx() = default;

std::uint32_t CFrameDataEx::AddRef() {
  std::lock_guard guard(lock_);
  return ++refCount_;
}

std::uint32_t CFrameDataEx::Release() {
  std::uint32_t count = 0;
  {
    std::lock_guard guard(lock_);
    // A Release without its AddRef must not wrap the count round.
    if (refCount_ > 0) --refCount_;
    count = refCount_;
  }
  if (count == 0 && ownCopy_) delete this;
  return count;
}

std::uint8_t* CFrameDataEx::GetData() {
  std::lock_guard guard(lock_);
  return data_;
}

std::uint32_t CFrameDataEx::GetLength() {
  std::lock_guard guard(lock_);
  return length_;
}

bool CFrameDataEx::isShflLocked() const {
  return length_ >= kStreamHeadSize && std::memcmp(data_, kMagic, sizeof(kMagic)) == 0;
}

bool CFrameDataEx::hasFrameHeadLocked() const {
  if (length_ < kFrameInfoOffset) return false;
  const std::uint8_t kind = isShflLocked() ? data_[kStreamKindOffset] : 0;
  return kind != kStreamKindBare11 && kind != kStreamKindBare12;
}

std::size_t CFrameDataEx::payloadOffsetLocked() const {
  if (length_ >= kStreamHeadSize && isShflLocked()) {
    const std::uint8_t kind = data_[kStreamKindOffset];
    if (kind == kStreamKindBare11 || kind == kStreamKindBare12) return kStreamHeadSize;
  }
  if (!hasFrameHeadLocked()) return static_cast<std::size_t>(-1);
  return kFrameInfoOffset + data_[kStreamHeadSize + kFrameInfoLengthOffset];
}

std::uint8_t CFrameDataEx::GetStreamKind() {
  std::lock_guard guard(lock_);
  return isShflLocked() ? data_[kStreamKindOffset] : 0;
}

bool CFrameDataEx::SetStreamKind(std::uint8_t kind) {
  std::lock_guard guard(lock_);
  if (length_ < kStreamHeadSize) return false;
  data_[kStreamKindOffset] = kind;
  return true;
}

bool CFrameDataEx::CopyStreamHead(std::uint8_t (&out)[kStreamHeadSize]) {
  std::lock_guard guard(lock_);
  if (length_ < kStreamHeadSize) return false;
  std::memcpy(out, data_, kStreamHeadSize);
  return true;
}

std::uint8_t CFrameDataEx::GetInfoFlag() {
  std::lock_guard guard(lock_);
  return isShflLocked() ? data_[kInfoFlagOffset] : 0;
}

std::array<std::uint8_t, CFrameDataEx::kHeadFieldSize> CFrameDataEx::GetHeadField() {
  std::array<std::uint8_t, kHeadFieldSize> field{};
  std::lock_guard guard(lock_);
  if (isShflLocked()) std::memcpy(field.data(), data_ + kHeadFieldOffset, kHeadFieldSize);
  return field;
}

bool CFrameDataEx::SetHeadWord36(std::uint32_t value) {
  std::lock_guard guard(lock_);
  if (length_ < kStreamHeadSize) return false;
  writeLe32(data_ + kHeadWord36Offset, value);
  return true;
}

const std::uint8_t* CFrameDataEx::GetFrameHead() {
  std::lock_guard guard(lock_);
  return hasFrameHeadLocked() ? data_ + kStreamHeadSize : nullptr;
}

bool CFrameDataEx::CopyFrameHead(std::uint8_t (&out)[kFrameHeadSize]) {
  std::lock_guard guard(lock_);
  if (!hasFrameHeadLocked()) return false;
  std::memcpy(out, data_ + kStreamHeadSize, kFrameHeadSize);
  return true;
}

std::uint8_t CFrameDataEx::GetFrameType() {
  std::lock_guard guard(lock_);
  return hasFrameHeadLocked() ? data_[kStreamHeadSize] : 0;
}

const std::uint8_t* CFrameDataEx::GetFrameInfo() {
  std::lock_guard guard(lock_);
  if (!hasFrameHeadLocked()) return nullptr;
  const std::size_t infoLength = data_[kStreamHeadSize + kFrameInfoLengthOffset];
  if (infoLength == 0 || kFrameInfoOffset + infoLength > length_) return nullptr;
  return data_ + kFrameInfoOffset;
}

const std::uint8_t* CFrameDataEx::GetPayload() {
  std::lock_guard guard(lock_);
  const std::size_t offset = payloadOffsetLocked();
  return offset <= length_ ? data_ + offset : nullptr;
}

std::uint32_t CFrameDataEx::GetPayloadLength() {
  std::lock_guard guard(lock_);
  const std::size_t offset = payloadOffsetLocked();
  if (offset > length_) return 0;
  const std::size_t held = length_ - offset;
  if (!hasFrameHeadLocked()) return static_cast<std::uint32_t>(held);
  // A damaged or hostile head may announce more than the buffer holds.
  return static_cast<std::uint32_t>(
      std::min<std::size_t>(readLe32(data_ + kStreamHeadSize + kPayloadLengthOffset), held));
}
