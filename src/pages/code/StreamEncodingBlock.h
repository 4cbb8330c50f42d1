#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The binary encoding block of the framed protocol: a 12-byte head (total length, number of item
// heads, 1), one 8-byte head per item (id, element count, length in bytes, element size; 16 bits
// each) and the items' data in head order, every integer little-endian. Reading checks every
// length against the bytes that are there before anything is taken from them, so a block from a
// device can neither read past its end nor make the reader take more than it holds. No Qt; any
// thread.
class StreamEncodingBlock {
 public:
  enum ItemId : std::uint16_t {
    kResolutionId = 1794,
    kBitRate = 1795,
    kFrameRate = 1796,    // the frame-rate index + 1
    kBitRateType = 1797,  // 1 VBR, 2 CBR
    kGop = 1798,
    kProfile = 1799,  // 0 "Base Line", 1 "Main Profile", 2 "High Profile"
    kQuality = 1805,  // the quality index + 1
    kQualityLevels = 3614,
    kResolutionCaps = 3646,
    kEncodeTypeCaps = 3681,  // per stream: bit 0 H.264, bit 1 MJPEG, bit 2 H.265
    kProfileCaps = 3682,     // per stream: bit 0 "Main Profile", bit 1 "High Profile"
    kEncodeType = 3895,      // 1 H.264, 2 MJPEG, 4 H.265
  };
  enum EncodeCode : std::uint32_t { kEncodeOther = 0, kEncodeH264 = 1, kEncodeMjpeg = 2, kEncodeH265 = 4 };

  enum class ReadResult {
    kOk,
    kTooShort,        // less than the 12-byte head
    kLengthMismatch,  // the total length is not the number of bytes given
    kTooManyHeads,    // the item heads do not fit in the block
    kBadItemLength,   // an item's length is not its element count × element size
    kItemPastEnd,     // an item's data runs past the block's end
    kTrailingBytes,   // bytes after the last item's data
    kBadElementSize,  // a known item whose elements are not of their size
  };

  static constexpr std::size_t kHeadSize = 12;
  static constexpr std::size_t kItemHeadSize = 8;
  static constexpr std::uint32_t kBuiltHeads = 8;
  // A block this program writes is at most this long; one read from a device is taken as such.
  static constexpr std::size_t kMaxBlock = 1u << 20;

  struct Item {
    std::uint16_t id = 0;
    std::uint16_t count = 0;
    std::uint16_t elementSize = 0;
    std::vector<std::uint8_t> data;  // count × elementSize bytes

    // Element index as an unsigned number of the element's size (1, 2 or 4 bytes); 0 for an index
    // past the end or another size.
    std::uint32_t value(std::size_t index) const;
  };

  // One resolution a stream offers, 68 bytes on the wire.
  struct ResolutionEntry {
    static constexpr std::size_t kSize = 68;
    static constexpr std::size_t kNameSize = 16;
    static constexpr std::size_t kH264Rates = 6;
    static constexpr std::size_t kH265Rates = 6;
    static constexpr std::size_t kMjpegRates = 8;

    std::uint32_t streamIndex = 0;
    std::uint32_t resolutionId = 0;
    std::uint32_t maxFrameRate = 0;
    std::string name;  // at most kNameSize - 1 bytes
    // Each list up to its first 0 entry.
    std::vector<std::uint16_t> h264;
    std::vector<std::uint16_t> h265;
    std::vector<std::uint16_t> mjpeg;

    // Exactly kSize bytes; the name ends at its first zero or after kNameSize - 1 bytes.
    static ResolutionEntry decode(const std::uint8_t* data);
    std::array<std::uint8_t, kSize> encode() const;
    // The rates for an encode type's text: "H265", "MJPEG", anything else the H.264 list.
    const std::vector<std::uint16_t>& ratesFor(const std::string& encodeType) const;
  };

  // The settings of one stream as the builder writes them.
  struct StreamSetting {
    std::uint32_t resolutionId = 0;
    std::uint8_t frameRate = 0;
    std::uint8_t bitRateType = 0;
    std::uint32_t quality = 0;
    std::uint32_t bitRate = 0;
    std::uint32_t gop = 0;
    std::uint32_t encodeType = 0;
    std::uint32_t profile = 0;
  };

  static ReadResult read(const std::uint8_t* data, std::size_t size, std::vector<Item>& items);
  static std::vector<std::uint8_t> write(const std::vector<Item>& items);
  // The eight setting items for the streams: 76 + 26 × streams bytes.
  static std::vector<std::uint8_t> build(const std::vector<StreamSetting>& streams);
  // A read request for the items: their heads without elements.
  static std::vector<std::uint8_t> query(const std::vector<std::uint16_t>& ids);
  // The element size of a known item; 0 for an unknown one.
  static std::uint16_t elementSize(std::uint16_t id);
  static const char* describe(ReadResult result);
};
