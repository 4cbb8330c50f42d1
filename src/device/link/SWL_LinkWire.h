#pragma once

// The framed link's wire records. Little-endian on the wire whatever the host is.

#include <cstddef>
#include <cstdint>
#include <cstring>

// In front of every message: the mark "1111" and a signed length. A length above 0 is that
// many payload bytes, 0 a heartbeat, -1 a chunk (a CHUNK_HEADER and its data follow).
struct LINK_HEADER {
  static constexpr size_t kSize = 8;
  static constexpr char kMark[4] = {'1', '1', '1', '1'};
  static constexpr int32_t kHeartbeat = 0;
  static constexpr int32_t kChunk = -1;

  char mark[4];
  int32_t length;
};

// After a LINK_HEADER of length -1.
struct CHUNK_HEADER {
  static constexpr size_t kSize = 24;
  static constexpr uint32_t kSlotCount = 2;

  uint32_t messageId;
  uint32_t chunkCount;
  uint32_t totalSize;
  uint32_t chunkIndex;  // counted from 1
  uint32_t chunkLength;
  uint32_t slot;  // 0 or 1
};

inline uint32_t SWL_LoadLe32(const unsigned char* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}

inline void SWL_StoreLe32(unsigned char* p, uint32_t value) {
  p[0] = static_cast<unsigned char>(value);
  p[1] = static_cast<unsigned char>(value >> 8);
  p[2] = static_cast<unsigned char>(value >> 16);
  p[3] = static_cast<unsigned char>(value >> 24);
}

inline void SWL_EncodeLinkHeader(int32_t length, unsigned char* out) {
  std::memcpy(out, LINK_HEADER::kMark, sizeof LINK_HEADER::kMark);
  SWL_StoreLe32(out + 4, static_cast<uint32_t>(length));
}

inline LINK_HEADER SWL_DecodeLinkHeader(const unsigned char* in) {
  LINK_HEADER header{};
  std::memcpy(header.mark, in, sizeof header.mark);
  header.length = static_cast<int32_t>(SWL_LoadLe32(in + 4));
  return header;
}

inline void SWL_EncodeChunkHeader(const CHUNK_HEADER& header, unsigned char* out) {
  SWL_StoreLe32(out, header.messageId);
  SWL_StoreLe32(out + 4, header.chunkCount);
  SWL_StoreLe32(out + 8, header.totalSize);
  SWL_StoreLe32(out + 12, header.chunkIndex);
  SWL_StoreLe32(out + 16, header.chunkLength);
  SWL_StoreLe32(out + 20, header.slot);
}

inline CHUNK_HEADER SWL_DecodeChunkHeader(const unsigned char* in) {
  return CHUNK_HEADER{SWL_LoadLe32(in),      SWL_LoadLe32(in + 4),  SWL_LoadLe32(in + 8),
                      SWL_LoadLe32(in + 12), SWL_LoadLe32(in + 16), SWL_LoadLe32(in + 20)};
}
