#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <vector>

#include "preview/player/DecoderRecords.h"

// The bounded queue of compressed frames between the device's receive thread and the player's
// decode thread. A video frame depends on those before it up to the last key frame, so when the
// queue is full it drops the oldest video frames up to the next queued key frame (records of
// other kinds stay); with no key frame queued it drops every video frame and refuses new video
// frames until a key frame arrives. The decode thread thus never gets a frame whose reference
// was dropped. Thread-safe: push and pop may run on different threads at once.
class VideoFrameQueue {
 public:
  static constexpr std::size_t kDefaultLimit = 10;

  // A queued frame: the record with its own copy of the data (record.data is null).
  struct Entry {
    _input_frameInfo record;
    std::vector<std::uint8_t> data;
  };

  struct PushResult {
    bool queued = false;
    std::size_t dropped = 0;  // frames dropped to make room (the refused new one not counted)
  };

  explicit VideoFrameQueue(std::size_t limit = kDefaultLimit) : limit_(limit) {}

  // Copies the record and its data. Called on the device's receive thread.
  PushResult push(const _input_frameInfo& frame);
  // The oldest frame; false when empty. Called on the decode thread.
  bool pop(Entry& out);
  // Drops every queued frame; the next video frame must be a key frame.
  void clear();

  std::size_t size() const;
  void setLimit(std::size_t limit);
  std::size_t limit() const;
  // True while video frames are refused until the next key frame.
  bool waitingForKeyFrame() const;

 private:
  std::size_t dropToNextKeyFrameLocked();

  mutable std::mutex mutex_;
  std::deque<Entry> entries_;
  std::size_t limit_;
  bool waitingForKeyFrame_ = false;
};
