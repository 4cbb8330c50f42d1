/*
 * Composes the channels into one picture and presents it, all under the render lock. A step runs
 * when a channel has a queued picture or dirty_ is set by create, init or resetWindow. Window,
 * rectangle and callbacks are copied under lock_ first, then the channels draw, then the overlays.
 * release ends the cycle by presenting an empty picture and dropping the channels.
 */
#include "preview/render/VideoQtRender.h"

#include <QPainter>

#include "preview/render/VideoLayout.h"
#include "preview/render/VideoQtChannelRender.h"
#include "preview/render/VideoWindowRegistry.h"

VideoQtRender::VideoQtRender() = default;

VideoQtRender::~VideoQtRender() { VideoQtRender::release(); }

bool VideoQtRender::create() {
  std::lock_guard render(renderLock_);
  created_ = true;
  dirty_ = true;
  return true;
}

void VideoQtRender::release() {
  // Set only if something was presented since the last clearing, so a release repeated by the
  // destructor presents nothing. The call itself waits until both locks are dropped.
  std::uintptr_t shown = 0;
  {
    std::lock_guard render(renderLock_);
    if (presented_ != clearedAt_) {
      std::lock_guard guard(lock_);
      shown = window_;
    }
    clearedAt_ = presented_;
    created_ = false;
    for (QImage& buffer : composed_) buffer = QImage();
  }
  // A stopped player's window loses its last picture rather than look frozen; the render thread
  // has ended by now (the player joins it first), so nothing is presented after this.
  if (shown) VideoWindowRegistry::present(shown, QImage(), PresentInfo{});
  VideoRender::release();
}

bool VideoQtRender::takesFormat(std::uint32_t) { return true; }

bool VideoQtRender::init(std::uintptr_t window, const RECT& rect) {
  std::lock_guard render(renderLock_);
  // The base takes renderLock_ again, which works because it is recursive. It has let go of lock_
  // on return, as getChannelRect below needs that plain mutex through getRect.
  VideoRender::init(window, rect);
  // Channels already made follow the new rectangle.
  for (const auto& channel : channelsSnapshot()) {
    RECT channelRect;
    // A channel without a place gets an empty rectangle and stays listed.
    if (!layout_->getChannelRect(channel->channel(), &channelRect)) channelRect = {};
    channel->setRect(window, channelRect);
  }
  dirty_ = true;
  if (!created_) create();
  return true;
}

void VideoQtRender::resetWindow() {
  std::lock_guard render(renderLock_);
  VideoRender::resetWindow();
  for (const auto& channel : channelsSnapshot()) channel->resetRect();
  dirty_ = true;
}

std::shared_ptr<VideoChannelRender> VideoQtRender::makeChannel(int channel) {
  // Without a channel, setChannelFormat returns false, so formats are refused until create or init
  // has run.
  if (!created_) return nullptr;
  return std::make_shared<VideoQtChannelRender>(channel);
}

void VideoQtRender::render() {
  std::lock_guard render(renderLock_);
  if (!created_) return;
  std::uintptr_t window = 0;
  RECT rect;
  DrawCallback first;
  ChannelDrawCallback second;
  {
    // The callbacks are copied so that they run without lock_; one that calls getRect or
    // setDrawCallback would otherwise deadlock.
    std::lock_guard guard(lock_);
    window = window_;
    rect = rect_;
    first = drawCallback_;
    second = drawCallback2_;
  }
  // The snapshot keeps a channel alive even if it is removed during this step.
  const auto channels = channelsSnapshot();
  bool anyQueued = dirty_;
  for (const auto& channel : channels) anyQueued = anyQueued || channel->queuedFrames() > 0;
  // Nothing new: the view still shows the last picture.
  if (!anyQueued) return;
  if (rect.empty()) {
    // No window yet: pictures are taken so the queues stay short, and shown once there is one.
    for (const auto& channel : channels) channel->renderCurrent();
    // The surfaces are filled by now, and init sets dirty_, so the first step with a rectangle
    // draws them even if no picture is queued.
    return;
  }
  dirty_ = false;

  QImage& target = composed_[nextBuffer_];
  nextBuffer_ = (nextBuffer_ + 1) % kComposeBuffers;
  if (target.width() != rect.width() || target.height() != rect.height()) {
    target = QImage(rect.width(), rect.height(), QImage::Format_RGB32);
  }
  // Clears the bars and places no channel covers, since the buffer still holds an older picture.
  target.fill(Qt::black);
  PresentInfo info;
  {
    // The painter's scope ends before the image is presented, so painting is finished by then.
    QPainter painter(&target);
    // Channels and overlays draw in window coordinates: a rectangle starting at 100,50 lands at
    // 0,0 of the image.
    painter.translate(-rect.left, -rect.top);
    for (const auto& channel : channels) {
      // The cast holds because makeChannel creates this type.
      auto* qtChannel = static_cast<VideoQtChannelRender*>(channel.get());
      if (qtChannel->draw(painter) && qtChannel->current()) {
        const auto* picture = qtChannel->current();
        // Keeps the most recently queued of the pictures taken in this step. A redraw without a
        // new picture leaves the time at 0.
        if (picture->queuedAtNs >= info.queuedAtNs) {
          info.channel = qtChannel->channel();
          info.timeMicroseconds = picture->frame.timeMicroseconds;
          info.queuedAtNs = picture->queuedAtNs;
        }
      }
    }
    if (first) first(&painter, rect);
    if (second) {
      for (const auto& channel : channels) second(channel->channel(), &painter, channel->drawRect());
    }
  }
  info.sequence = ++presented_;
  VideoWindowRegistry::present(window, target, info);
}
