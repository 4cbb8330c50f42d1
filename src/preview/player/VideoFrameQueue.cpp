/*
 * Holds compressed frames in arrival order and sheds whole runs of dependent video when too many
 * wait. push copies the frame, makes room if needed, and then queues or refuses it; pop moves the
 * oldest entry out. The methods take the one mutex themselves, except dropToNextKeyFrameLocked,
 * which relies on push holding it.
 */
#include "preview/player/VideoFrameQueue.h"

#include <algorithm>

namespace {

bool isVideo(const _input_frameInfo& record) { return record.frameKind == kFrameKindVideo; }
bool isVideoKey(const _input_frameInfo& record) { return isVideo(record) && record.keyFrame != 0; }

}  // namespace

VideoFrameQueue::PushResult VideoFrameQueue::push(const _input_frameInfo& frame) {
  Entry entry;
  entry.record = frame;
  entry.record.data = nullptr;
  // Copied before the lock is taken, so a large frame does not hold up pop.
  if (frame.data && frame.dataLength > 0) entry.data.assign(frame.data, frame.data + frame.dataLength);
  // Follows the bytes really copied: null data gives 0 whatever the frame claimed.
  entry.record.dataLength = static_cast<std::uint32_t>(entry.data.size());

  std::lock_guard guard(mutex_);
  PushResult result;
  if (isVideo(frame)) {
    if (isVideoKey(frame)) {
      waitingForKeyFrame_ = false;
    } else if (waitingForKeyFrame_) {
      return result;
    }
  }
  if (entries_.size() > limit_) result.dropped = dropToNextKeyFrameLocked();
  // The drop just above may have set the flag, so a frame that passed the first test can still be
  // refused; result.dropped is reported all the same.
  if (isVideo(frame) && !isVideoKey(frame) && waitingForKeyFrame_) return result;
  entries_.push_back(std::move(entry));
  result.queued = true;
  return result;
}

std::size_t VideoFrameQueue::dropToNextKeyFrameLocked() {
  // The oldest video frame goes, then every video frame that depends on it, up to the next key
  // frame. Records of other kinds keep their place.
  auto first = std::find_if(entries_.begin(), entries_.end(), [](const Entry& e) { return isVideo(e.record); });
  if (first == entries_.end()) {
    // Only records of other kinds: the oldest one goes.
    entries_.pop_front();
    return 1;
  }
  // The search starts after first, which may be a key frame itself. From P1 A P2 K3 P4, with A of
  // another kind, P1 and P2 go, A K3 P4 stay, and 2 is returned.
  auto nextKey = std::find_if(std::next(first), entries_.end(), [](const Entry& e) { return isVideoKey(e.record); });
  if (nextKey == entries_.end()) waitingForKeyFrame_ = true;
  const std::size_t before = entries_.size();
  const auto newEnd = std::remove_if(first, nextKey, [](const Entry& e) { return isVideo(e.record); });
  entries_.erase(newEnd, nextKey);
  return before - entries_.size();
}

bool VideoFrameQueue::pop(Entry& out) {
  std::lock_guard guard(mutex_);
  if (entries_.empty()) return false;
  out = std::move(entries_.front());
  entries_.pop_front();
  return true;
}

void VideoFrameQueue::clear() {
  std::lock_guard guard(mutex_);
  entries_.clear();
  waitingForKeyFrame_ = true;
}

std::size_t VideoFrameQueue::size() const {
  std::lock_guard guard(mutex_);
  return entries_.size();
}

void VideoFrameQueue::setLimit(std::size_t limit) {
  std::lock_guard guard(mutex_);
  limit_ = limit;
}

std::size_t VideoFrameQueue::limit() const {
  std::lock_guard guard(mutex_);
  return limit_;
}

bool VideoFrameQueue::waitingForKeyFrame() const {
  std::lock_guard guard(mutex_);
  return waitingForKeyFrame_;
}
