#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/sync/CSyncLock.h"

// One media frame's bytes, reference-counted: either its own copy or memory it borrows from the
// caller (which then outlives it). Readers of the SHFL stream framing look into the bytes; each
// checks the length first, so a short or foreign buffer gives zeros, null or false instead of
// bytes from past its end. Every call may run on any thread; the lock guards the count and the
// header access.
class CFrameDataEx {
 public:
  static constexpr std::size_t kStreamHeadSize = 44;
  static constexpr std::size_t kFrameHeadSize = 24;
  static constexpr std::size_t kFrameInfoOffset = kStreamHeadSize + kFrameHeadSize;  // 68
  static constexpr std::size_t kHeadFieldSize = 16;                                  // offsets 12-27
  // Stream kinds whose buffers carry the payload right after the stream head.
  static constexpr std::uint8_t kStreamKindBare11 = 11;
  static constexpr std::uint8_t kStreamKindBare12 = 12;

  // copy: the object keeps its own copy of length bytes; otherwise it borrows data.
  CFrameDataEx(std::uint8_t* data, std::uint32_t length, bool copy);
  virtual ~CFrameDataEx();
  CFrameDataEx(const CFrameDataEx&) = delete;
  CFrameDataEx& operator=(const CFrameDataEx&) = delete;

  // The count starts at 0. At 0 after a Release an object holding its own copy deletes itself
  // (it must have been made with new); a borrowing one stays with its maker.
  std::uint32_t AddRef();
  std::uint32_t Release();

  std::uint8_t* GetData();
  std::uint32_t GetLength();
  bool IsOwnCopy() const { return ownCopy_; }

  // Byte 6 of the stream head; 0 below 44 bytes or without the "SHFL" magic.
  std::uint8_t GetStreamKind();
  // False below 44 bytes.
  bool SetStreamKind(std::uint8_t kind);
  // False below 44 bytes.
  bool CopyStreamHead(std::uint8_t (&out)[kStreamHeadSize]);
  // Whether a frame info follows the frame head; 0 without the magic.
  std::uint8_t GetInfoFlag();
  // The 16 bytes at offsets 12-27 of the stream head; zeros without the magic.
  std::array<std::uint8_t, kHeadFieldSize> GetHeadField();
  // The u32 at offset 36 of the stream head; false below 44 bytes.
  bool SetHeadWord36(std::uint32_t value);

  // Null below 68 bytes, and for the stream kinds without a frame head.
  const std::uint8_t* GetFrameHead();
  // False below 68 bytes or without a frame head.
  bool CopyFrameHead(std::uint8_t (&out)[kFrameHeadSize]);
  // Frame head byte 0 (0 video, 1 audio); 0 without a frame head.
  std::uint8_t GetFrameType();
  // Null without a frame head, or when the frame info it announces is not all in the buffer.
  const std::uint8_t* GetFrameInfo();
  // Null when the payload would start past the buffer's end.
  const std::uint8_t* GetPayload();
  // The frame head's payload length, cut to the bytes the buffer holds after the payload start.
  std::uint32_t GetPayloadLength();

 private:
  bool isShflLocked() const;
  bool hasFrameHeadLocked() const;
  std::size_t payloadOffsetLocked() const;

  std::uint8_t* data_;
  std::uint32_t length_;
  std::uint32_t refCount_ = 0;
  CSyncLock lock_;
  bool ownCopy_;
  std::vector<std::uint8_t> copy_;
};
