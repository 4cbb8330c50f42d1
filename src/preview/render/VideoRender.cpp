/*
 * Keeps the channel list and passes pictures from the decode thread to the render thread.
 * setChannelFormat makes and lists a channel, inputFrame queues into it and raises a flag, and
 * waitForPicture returns on that flag so that a render step can follow. Where locks nest,
 * renderLock_ is taken first, then lock_ or channelsMutex_. inputFrame does without the render
 * lock, so queueing does not wait for a render step.
 */
#include "preview/render/VideoRender.h"

#include <algorithm>
#include <chrono>
#include <utility>

#include "preview/render/VideoLayout.h"

namespace {

std::int64_t steadyNowNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace

// The layout only stores this pointer here and calls back later, when construction is over.
VideoRender::VideoRender() : layout_(std::make_shared<VideoLayout>(this)) {}

VideoRender::~VideoRender() = default;

bool VideoRender::create() { return false; }

void VideoRender::release() { clearChannels(); }

bool VideoRender::takesFormat(std::uint32_t) { return false; }

bool VideoRender::init(std::uintptr_t window, const RECT& rect) {
  std::lock_guard render(renderLock_);
  std::lock_guard guard(lock_);
  window_ = window;
  rect_ = rect;
  return true;
}

void VideoRender::resetWindow() {
  std::lock_guard render(renderLock_);
  std::lock_guard guard(lock_);
  window_ = 0;
  rect_ = {};
}

// Takes only lock_, so the layout can call it whether or not the render lock is held. A caller
// must not hold lock_ already.
void VideoRender::getRect(RECT* out) {
  if (!out) return;
  std::lock_guard guard(lock_);
  *out = rect_;
}

int VideoRender::getChannelCount() { return channelCount_; }

VideoRender& VideoRender::setChannelCount(int count) {
  // Channels already placed keep their rectangles; the new count matters when the layout is next
  // asked.
  channelCount_ = count;
  return *this;
}

std::shared_ptr<VideoChannelRender> VideoRender::makeChannel(int) { return nullptr; }

std::shared_ptr<VideoChannelRender> VideoRender::findChannel(int channel) {
  std::lock_guard guard(channelsMutex_);
  for (const auto& entry : channels_) {
    // The shared pointer keeps the channel usable after the lock is gone, even if it is removed
    // meanwhile.
    if (entry->channel() == channel) return entry;
  }
  return nullptr;
}

void VideoRender::setGuideAll(bool guide) {
  for (const auto& channel : channelsSnapshot()) channel->setGuide(guide);
}

void VideoRender::setGuide(int channel, bool guide) {
  if (auto entry = findChannel(channel)) entry->setGuide(guide);
}

bool VideoRender::setChannelFormat(int channel, const BITMAPINFOHEADER* format) {
  // The render step reads the channel's format and rectangles: it waits for the change.
  std::lock_guard render(renderLock_);
  if (auto entry = findChannel(channel)) return entry->setFormat(format);
  std::shared_ptr<VideoChannelRender> made = makeChannel(channel);
  if (!made) return false;
  RECT rect;
  // A channel the layout has no place for is still made and listed, with an empty rectangle.
  if (!layout_->getChannelRect(channel, &rect)) rect = {};
  std::uintptr_t window = 0;
  {
    std::lock_guard guard(lock_);
    window = window_;
  }
  made->setRect(window, rect);
  made->setFrameLimit(frameLimit_);
  // On a refused format the new channel is discarded unlisted, so the next call starts afresh.
  if (!made->setFormat(format)) return false;
  std::lock_guard guard(channelsMutex_);
  // Listed last: inputFrame finds channels without the render lock, so a channel must be fully set
  // up before it is visible.
  channels_.push_back(std::move(made));
  return true;
}

void VideoRender::removeChannel(int channel) {
  // Only the list entry goes. A render step that holds a snapshot can finish with the channel.
  std::lock_guard guard(channelsMutex_);
  channels_.erase(std::remove_if(channels_.begin(), channels_.end(),
                                 [channel](const auto& entry) { return entry->channel() == channel; }),
                  channels_.end());
}

bool VideoRender::getDisplayRect(int channel, RECT* out) {
  // getFittedRect may compute and store the rectangle, so the render step is kept out.
  std::lock_guard render(renderLock_);
  auto entry = findChannel(channel);
  return entry && entry->getFittedRect(out);
}

bool VideoRender::inputFrame(int channel, const _decode_frameInfo* frame) {
  if (!frame) return false;
  if (auto entry = findChannel(channel)) {
    // A picture for an unlisted channel is passed over, yet the result is true; only a null frame
    // gives false.
    dropped_ += entry->inputFrame(*frame, steadyNowNs());
    notifyPicture();
  }
  return true;
}

void VideoRender::clearChannels() {
  std::lock_guard render(renderLock_);
  std::vector<std::shared_ptr<VideoChannelRender>> released;
  {
    std::lock_guard guard(channelsMutex_);
    // The swap keeps channelsMutex_ short: the channels are released after it, still under the
    // render lock so no render step is using them.
    released.swap(channels_);
  }
  for (const auto& channel : released) channel->release();
}

void VideoRender::render() {
  std::lock_guard render(renderLock_);
  for (const auto& channel : channelsSnapshot()) channel->renderCurrent();
}

void VideoRender::setDrawCallback(DrawCallback callback) {
  std::lock_guard guard(lock_);
  drawCallback_ = std::move(callback);
}

void VideoRender::setDrawCallback2(ChannelDrawCallback callback) {
  std::lock_guard guard(lock_);
  drawCallback2_ = std::move(callback);
}

void VideoRender::setFrameLimit(std::size_t limit) {
  // Stored before the listed channels are told, for channels made later.
  frameLimit_ = limit;
  for (const auto& channel : channelsSnapshot()) channel->setFrameLimit(limit);
}

std::vector<std::shared_ptr<VideoChannelRender>> VideoRender::channelsSnapshot() {
  std::lock_guard guard(channelsMutex_);
  // Returned by copy, so callers walk the list without holding its lock.
  return channels_;
}

void VideoRender::notifyPicture() {
  {
    std::lock_guard guard(pictureMutex_);
    // A flag, not a count: three pictures queued between two waits give one true.
    pictureWaiting_ = true;
  }
  pictureArrived_.notify_one();
}

bool VideoRender::waitForPicture(int timeoutMs) {
  std::unique_lock guard(pictureMutex_);
  // The condition is checked before sleeping, so a picture that came earlier returns at once, and
  // a spurious wake-up goes back to waiting.
  pictureArrived_.wait_for(guard, std::chrono::milliseconds(timeoutMs), [this] { return pictureWaiting_; });
  const bool arrived = pictureWaiting_;
  // Cleared under the same lock that read it, so a picture arriving afterwards sets it again for
  // the next call.
  pictureWaiting_ = false;
  return arrived;
}
