#pragma once

// Turns the bytes of a framed link into messages. It knows nothing of sockets: the link (or a
// test, or the fuzzer) asks where the next bytes go, puts at most that many there and commits
// them. The reader never asks for a byte past the unit it is reading, so between messages it
// holds nothing that the socket could still be waited on for.
//
// Every length comes from the peer, so every one is checked before it is used: a bad mark, a
// negative length other than -1, a size above the cap, a slot other than 0 or 1, a chunk that
// would run past its message's total size and a last chunk that leaves its message short are
// protocol errors. After one, the reader takes nothing more.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

#include "device/link/SWL_LinkWire.h"

class SWL_MessageReader {
 public:
  static constexpr uint32_t kDefaultMaxMessageSize = 64u << 20;

  enum class Event {
    NeedMore,      // the unit being read is not complete
    Message,       // a whole message is ready: takeMessage
    Heartbeat,     // a link header of length 0
    ChunkStored,   // a chunk went into its slot; its message is not complete yet
    ChunkDropped,  // a chunk of no open message was skipped
    Failed,        // a protocol error: error() tells which
  };

  enum class Error { None, BadMark, BadLength, TooLarge, BadSlot, ChunkOverrun, IncompleteMessage, OutOfMemory };

  explicit SWL_MessageReader(uint32_t maxMessageSize = kDefaultMaxMessageSize);

  // Where the next bytes go, and at most how many; empty only after a protocol error.
  std::span<char> window();
  // Accounts for count bytes (at most window().size()) written into the window.
  Event commit(size_t count);
  // Copies bytes in until an event other than NeedMore; *used counts the bytes taken.
  Event feed(const char* data, size_t size, size_t* used);

  // True when no unit has begun: nothing read of the next link header.
  bool atBoundary() const { return state_ == State::LinkHeader && headerFilled_ == 0; }
  // The message of the last Message event, and its length; empty afterwards. *capacity (when
  // asked) is the size of the block, which may exceed the length.
  std::unique_ptr<char[]> takeMessage(uint32_t* length, uint32_t* capacity = nullptr);
  // Hands back a block taken with takeMessage, for a later message to reuse instead of
  // allocating its own; a block above kMaxKeptBytes is freed.
  void recycle(std::unique_ptr<char[]> block, uint32_t capacity);
  static constexpr uint32_t kMaxKeptBytes = 4u << 20;

  Error error() const { return error_; }
  uint32_t maxMessageSize() const { return maxMessageSize_; }
  static const char* errorText(Error error);

 private:
  enum class State { LinkHeader, ChunkHeader, Payload, ChunkData, Discard, Failed };

  struct Slot {
    bool open = false;
    uint32_t messageId = 0;
    uint32_t chunkCount = 0;
    uint32_t totalSize = 0;
    uint32_t filled = 0;
    std::unique_ptr<char[]> buffer;
  };

  Event fail(Error error);
  Event onLinkHeader();
  Event onChunkHeader();
  Event onChunkComplete();
  void startHeader(State state);

  uint32_t maxMessageSize_;
  State state_ = State::LinkHeader;
  Error error_ = Error::None;

  unsigned char header_[CHUNK_HEADER::kSize] = {};
  size_t headerFilled_ = 0;

  std::unique_ptr<char[]> message_;  // a plain payload being read, or the message ready
  uint32_t messageLength_ = 0;
  uint32_t messageCapacity_ = 0;
  std::unique_ptr<char[]> spare_;  // a recycled block for the next plain payload
  uint32_t spareCapacity_ = 0;
  uint32_t payloadFilled_ = 0;

  std::array<Slot, CHUNK_HEADER::kSlotCount> slots_;
  CHUNK_HEADER chunk_{};
  uint32_t chunkFilled_ = 0;

  uint32_t discardLeft_ = 0;
  std::array<char, 4096> scratch_{};
};
