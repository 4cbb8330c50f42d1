/*
 * Parses the framed stream as a state machine driven by window and commit; feed merely loops over
 * the two for bytes already in memory. A link header leads to a plain payload, to a chunk header
 * or straight back to the next link header. Payload bytes land directly in message_, while chunk
 * bytes gather in one of two slots whose buffer moves to message_ when the last chunk is in. A
 * ready message must be taken before more bytes are committed, because the next one replaces it.
 * Failed is final: no path leads out of it.
 */
#include "device/link/SWL_MessageReader.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <new>

namespace {

std::unique_ptr<char[]> allocate(uint32_t size) {
  // A zero-size message still gets a buffer, so a delivered message is never null.
  return std::unique_ptr<char[]>(new (std::nothrow) char[size == 0 ? 1 : size]);
}

}  // namespace

// The cap never exceeds INT32_MAX, so the unsigned sizes in chunk headers are held to the range a
// signed link length can express.
SWL_MessageReader::SWL_MessageReader(uint32_t maxMessageSize)
    : maxMessageSize_(std::min<uint32_t>(maxMessageSize, INT32_MAX)) {}

std::span<char> SWL_MessageReader::window() {
  switch (state_) {
    case State::LinkHeader:
      return {reinterpret_cast<char*>(header_) + headerFilled_, LINK_HEADER::kSize - headerFilled_};
    case State::ChunkHeader:
      return {reinterpret_cast<char*>(header_) + headerFilled_, CHUNK_HEADER::kSize - headerFilled_};
    case State::Payload:
      return {message_.get() + payloadFilled_, messageLength_ - payloadFilled_};
    case State::ChunkData: {
      Slot& slot = slots_[chunk_.slot];
      // slot.filled counts finished chunks only, and chunkFilled_ the bytes of the current one.
      // With 1000 filled and 200 of a 500-byte chunk read, the next byte goes to offset 1200 and
      // 300 are left.
      return {slot.buffer.get() + slot.filled + chunkFilled_, chunk_.chunkLength - chunkFilled_};
    }
    case State::Discard:
      return {scratch_.data(), std::min<size_t>(discardLeft_, scratch_.size())};
    case State::Failed:
      break;
  }
  return {};
}

SWL_MessageReader::Event SWL_MessageReader::commit(size_t count) {
  if (state_ == State::Failed) return Event::Failed;
  if (count == 0) return Event::NeedMore;
  // Clamped so that the fill counters can't pass the end of the unit, which keeps the subtractions
  // in window from wrapping.
  count = std::min(count, window().size());
  switch (state_) {
    case State::LinkHeader: {
      // The mark is checked byte by byte, so garbage is refused without waiting for a whole header.
      for (size_t i = headerFilled_; i < headerFilled_ + count && i < sizeof LINK_HEADER::kMark; ++i) {
        if (static_cast<char>(header_[i]) != LINK_HEADER::kMark[i]) return fail(Error::BadMark);
      }
      headerFilled_ += count;
      return headerFilled_ == LINK_HEADER::kSize ? onLinkHeader() : Event::NeedMore;
    }
    case State::ChunkHeader:
      headerFilled_ += count;
      return headerFilled_ == CHUNK_HEADER::kSize ? onChunkHeader() : Event::NeedMore;
    case State::Payload:
      payloadFilled_ += static_cast<uint32_t>(count);
      if (payloadFilled_ < messageLength_) return Event::NeedMore;
      // Leaving the Payload state is what lets takeMessage hand the block out.
      startHeader(State::LinkHeader);
      return Event::Message;
    case State::ChunkData:
      chunkFilled_ += static_cast<uint32_t>(count);
      return chunkFilled_ == chunk_.chunkLength ? onChunkComplete() : Event::NeedMore;
    case State::Discard:
      discardLeft_ -= static_cast<uint32_t>(count);
      if (discardLeft_ > 0) return Event::NeedMore;
      startHeader(State::LinkHeader);
      return Event::ChunkDropped;
    case State::Failed:
      break;
  }
  return Event::Failed;
}

SWL_MessageReader::Event SWL_MessageReader::feed(const char* data, size_t size, size_t* used) {
  size_t taken = 0;
  Event event = Event::NeedMore;
  while (taken < size) {
    const std::span<char> target = window();
    if (target.empty()) {
      event = Event::Failed;
      break;
    }
    const size_t n = std::min(target.size(), size - taken);
    std::memcpy(target.data(), data + taken, n);
    taken += n;
    event = commit(n);
    // Bytes after the event are left unread; the caller handles the event and feeds again from
    // data + *used.
    if (event != Event::NeedMore) break;
  }
  if (size == 0 && state_ == State::Failed) event = Event::Failed;
  if (used) *used = taken;
  return event;
}

std::unique_ptr<char[]> SWL_MessageReader::takeMessage(uint32_t* length, uint32_t* capacity) {
  // During Payload the block is only partly filled, so it is withheld just as if there were none.
  if (state_ == State::Payload || !message_) {
    if (length) *length = 0;
    if (capacity) *capacity = 0;
    return nullptr;
  }
  if (length) *length = messageLength_;
  if (capacity) *capacity = messageCapacity_;
  messageLength_ = 0;
  messageCapacity_ = 0;
  return std::move(message_);
}

void SWL_MessageReader::recycle(std::unique_ptr<char[]> block, uint32_t capacity) {
  // One spare is kept, and only a larger block replaces it; a refused block is freed when the
  // parameter goes out of scope.
  if (!block || capacity > kMaxKeptBytes || capacity <= spareCapacity_) return;
  spare_ = std::move(block);
  spareCapacity_ = capacity;
}

const char* SWL_MessageReader::errorText(Error error) {
  switch (error) {
    case Error::None:
      return "no error";
    case Error::BadMark:
      return "bad link mark";
    case Error::BadLength:
      return "bad message length";
    case Error::TooLarge:
      return "message too large";
    case Error::BadSlot:
      return "bad reassembly slot";
    case Error::ChunkOverrun:
      return "chunk runs past its message";
    case Error::IncompleteMessage:
      return "last chunk leaves its message short";
    case Error::OutOfMemory:
      return "out of memory";
  }
  return "unknown error";
}

SWL_MessageReader::Event SWL_MessageReader::fail(Error error) {
  error_ = error;
  state_ = State::Failed;
  // A message that was ready but not yet taken is lost here too.
  message_.reset();
  spare_.reset();
  spareCapacity_ = 0;
  for (Slot& slot : slots_) slot = Slot{};
  return Event::Failed;
}

void SWL_MessageReader::startHeader(State state) {
  state_ = state;
  headerFilled_ = 0;
}

SWL_MessageReader::Event SWL_MessageReader::onLinkHeader() {
  const LINK_HEADER header = SWL_DecodeLinkHeader(header_);
  if (header.length == LINK_HEADER::kHeartbeat) {
    startHeader(State::LinkHeader);
    return Event::Heartbeat;
  }
  if (header.length == LINK_HEADER::kChunk) {
    startHeader(State::ChunkHeader);
    return Event::NeedMore;
  }
  if (header.length < 0) return fail(Error::BadLength);
  const auto length = static_cast<uint32_t>(header.length);
  if (length > maxMessageSize_) return fail(Error::TooLarge);
  // A spare of 8192 bytes serves a 5000-byte message as it is, and messageCapacity_ stays 8192 so
  // that recycle later learns the true size.
  if (spare_ && spareCapacity_ >= length) {
    message_ = std::move(spare_);
    messageCapacity_ = spareCapacity_;
    spareCapacity_ = 0;
  } else {
    message_ = allocate(length);
    messageCapacity_ = length == 0 ? 1 : length;
  }
  if (!message_) return fail(Error::OutOfMemory);
  messageLength_ = length;
  payloadFilled_ = 0;
  state_ = State::Payload;
  return Event::NeedMore;
}

SWL_MessageReader::Event SWL_MessageReader::onChunkHeader() {
  chunk_ = SWL_DecodeChunkHeader(header_);
  if (chunk_.slot >= CHUNK_HEADER::kSlotCount) return fail(Error::BadSlot);
  if (chunk_.chunkLength > maxMessageSize_) return fail(Error::TooLarge);
  Slot& slot = slots_[chunk_.slot];
  if (chunk_.chunkIndex == 1) {
    // A first chunk starts its slot afresh; an unfinished message there is dropped.
    slot = Slot{};
    if (chunk_.totalSize > maxMessageSize_) return fail(Error::TooLarge);
    slot.buffer = allocate(chunk_.totalSize);
    if (!slot.buffer) return fail(Error::OutOfMemory);
    slot.open = true;
    slot.messageId = chunk_.messageId;
    slot.chunkCount = chunk_.chunkCount;
    slot.totalSize = chunk_.totalSize;
  } else if (!slot.open || slot.messageId != chunk_.messageId || slot.chunkCount != chunk_.chunkCount ||
             slot.totalSize != chunk_.totalSize) {
    // The chunk's data still follows on the wire and has to be read past, or its bytes would be
    // taken for the next link header.
    discardLeft_ = chunk_.chunkLength;
    if (discardLeft_ == 0) {
      startHeader(State::LinkHeader);
      return Event::ChunkDropped;
    }
    state_ = State::Discard;
    return Event::NeedMore;
  }
  // filled never exceeds totalSize, so the subtraction can't wrap. With a total of 100 and 60
  // filled, a chunk of 40 fits and one of 41 fails.
  if (chunk_.chunkLength > slot.totalSize - slot.filled) return fail(Error::ChunkOverrun);
  chunkFilled_ = 0;
  // An empty chunk finishes here, because ChunkData would offer an empty window, which feed treats
  // as a failure.
  if (chunk_.chunkLength == 0) return onChunkComplete();
  state_ = State::ChunkData;
  return Event::NeedMore;
}

SWL_MessageReader::Event SWL_MessageReader::onChunkComplete() {
  Slot& slot = slots_[chunk_.slot];
  slot.filled += chunk_.chunkLength;
  startHeader(State::LinkHeader);
  // The chunk whose index equals the count ends the message. Chunks are appended in arrival order:
  // 1000 bytes and then 500 complete a two-chunk message of 1500.
  if (chunk_.chunkIndex != slot.chunkCount) return Event::ChunkStored;
  if (slot.filled != slot.totalSize) return fail(Error::IncompleteMessage);
  message_ = std::move(slot.buffer);
  messageLength_ = slot.totalSize;
  messageCapacity_ = slot.totalSize == 0 ? 1 : slot.totalSize;
  // Closes the slot, so a later chunk with the same id is dropped unless its index is 1.
  slot = Slot{};
  return Event::Message;
}
