/*
 * Connects the thread that delivers frames with a decode loop and a render loop. Frames go into a
 * per-channel decoder, and workWaiting_ tells the decode loop that there is something to fetch;
 * finished pictures go to the renderer, where the render loop waits for them. decoderLock_ covers
 * only the decoder map, while the shared pointers handed out keep a decoder alive after the lock
 * is let go. The renderer's channels must exist before the loops run and are released after the
 * joins, which fixes the order inside start() and stop().
 */
#include "preview/player/AVPlayer.h"

#include <chrono>
#include <cstring>
#include <utility>
#include <vector>

#include "core/threads/Thread.h"
#include "log/LogObject.h"
#include "preview/player/VideoDecoder.h"
#include "preview/render/VideoQtRender.h"

namespace {

constexpr std::uint16_t kDefaultBitCount = 16;
constexpr std::uint32_t kMediaVideo = 0;
constexpr std::uint32_t kChannelMask = 0xFF;

}  // namespace

AVPlayer::AVPlayer(std::shared_ptr<VideoRender> renderer)
    : renderer_(renderer ? std::move(renderer) : std::make_shared<VideoQtRender>()),
      decodeThreads_(VideoDecoder::kDefaultDecodeThreads),
      decodeThread_(std::make_shared<zyr::Thread>([this] { decodeThread(); })),
      renderThread_(std::make_shared<zyr::Thread>([this] { renderThread(); })) {}

AVPlayer::~AVPlayer() {
  // Both thread bodies use this object, so they have to end before its members go. Called from a
  // destructor, this runs AVPlayer's own stop(), not an override in a derived class.
  stop();
  decodeThread_.reset();
  renderThread_.reset();
}

AVPlayer& AVPlayer::setQueueLimit(int count) {
  if (count > 0) renderer_->setFrameLimit(static_cast<std::size_t>(count));
  return *this;
}

AVPlayer& AVPlayer::setChannelCount(int count) {
  // A running decode loop picks up the new count in its next round, but the renderer is told only
  // in start().
  channelCount_ = count;
  return *this;
}

AVPlayer& AVPlayer::setDrawCallback(DrawCallback callback) {
  renderer_->setDrawCallback(std::move(callback));
  return *this;
}

AVPlayer& AVPlayer::setDrawCallback2(ChannelDrawCallback callback) {
  renderer_->setDrawCallback2(std::move(callback));
  return *this;
}

AVPlayer& AVPlayer::setFrameCallback(FrameCallback callback) {
  std::lock_guard guard(callbackMutex_);
  frameCallback_ = std::move(callback);
  return *this;
}

bool AVPlayer::init(std::uintptr_t window, const RECT& rect) {
  window_ = window;
  rect_ = rect;
  renderer_->init(window, rect);
  return true;
}

void AVPlayer::resetWindow() { renderer_->resetWindow(); }

AVPlayer& AVPlayer::start() {
  // Cleared before the threads start, as both loops test it first and would end at once after an
  // earlier stop().
  stop_ = false;
  renderer_->setChannelCount(channelCount_);
  renderer_->create();
  const bool decoding = decodeThread_->start(0);
  const bool rendering = renderThread_->start(0);
  if (!decoding || !rendering)
    ZYR_LOG(2, "the player's threads did not start (decode %d, render %d)", decoding, rendering);
  running_ = true;
  return *this;
}

AVPlayer& AVPlayer::stop() {
  // Set before the wake-up, so that a woken decode loop sees it. The render loop is not notified
  // here; it notices once its wait for a picture returns.
  stop_ = true;
  {
    std::lock_guard guard(workMutex_);
    workWaiting_ = true;
  }
  workArrived_.notify_all();
  renderThread_->join(0);
  decodeThread_->join(0);
  running_ = false;
  renderer_->release();
  // The decoders move into this local map under the lock and are destroyed when the function
  // returns, after the lock is released, so slow teardown does not block a lookup. A decoder still
  // held elsewhere lives until that pointer goes.
  std::map<std::uint32_t, std::shared_ptr<VideoDecoder>> released;
  {
    std::lock_guard guard(decoderLock_);
    released.swap(decoders_);
  }
  return *this;
}

AVPlayer& AVPlayer::noOperation() { return *this; }

AVPlayer& AVPlayer::setAllChannelsFlag(bool flag) {
  renderer_->setGuideAll(flag);
  return *this;
}

AVPlayer& AVPlayer::setChannelFlag(int channel, bool flag) {
  renderer_->setGuide(channel, flag);
  return *this;
}

void AVPlayer::openDecoder(int channel, const BITMAPINFOHEADER* format) {
  if (!format) return;
  getDecoder(channel)->setInputFormat(*format);
}

bool AVPlayer::getInputFormat(int channel, BITMAPINFOHEADER* out) {
  // getDecoder() makes a missing decoder, so even asking about a new channel creates one.
  const auto decoder = getDecoder(channel);
  if (!decoder || !out) return false;
  *out = decoder->getInputFormat();
  return out->biWidth != 0 && out->biHeight != 0;
}

bool AVPlayer::getOutputSize(int channel, RECT* out) {
  const auto decoder = getDecoder(channel);
  if (!decoder || !out) return false;
  const BITMAPINFOHEADER format = decoder->getOutputFormat();
  *out = {0, 0, format.biWidth, format.biHeight};
  return format.biWidth != 0 && format.biHeight != 0;
}

bool AVPlayer::getDisplayRect(int channel, RECT* out) { return renderer_->getDisplayRect(channel, out); }

bool AVPlayer::inputFrame(const PlayerFrameInfo* frame, int) {
  if (!frame) return false;
  _input_frameInfo record;
  // Only the low byte names the channel: 0x0103 goes to channel 3.
  record.channel = static_cast<std::uint8_t>(frame->channel & kChannelMask);
  record.frameKind = frameKindForMedia(frame->mediaKind);
  record.keyFrame = static_cast<std::uint8_t>(frame->keyFrame);
  record.dataLength = frame->dataLength;
  record.headerWord64 = frame->headerWord64;
  record.timeMicroseconds = frame->timeMicroseconds;
  record.headerWord32 = frame->headerWord32;
  record.decodeType = frame->decodeType;
  record.width = frame->width;
  record.height = frame->height;
  record.data = frame->data;
  if (frame->mediaKind == kMediaVideo) {
    BITMAPINFOHEADER format;
    // The frame's own size serves as format only while none with both width and height is set, so
    // such a format given through openDecoder() stays in force.
    if (!getInputFormat(record.channel, &format)) {
      BITMAPINFOHEADER defaults;
      defaults.biWidth = static_cast<std::int32_t>(frame->width);
      defaults.biHeight = static_cast<std::int32_t>(frame->height);
      defaults.biPlanes = 1;
      defaults.biBitCount = kDefaultBitCount;
      openDecoder(record.channel, &defaults);
    }
  }
  return feedDecoder(record.channel, &record);
}

bool AVPlayer::feedDecoder(int channel, const _input_frameInfo* frame) {
  const auto decoder = getDecoder(channel);
  if (!decoder) return false;
  const bool queued = decoder->inputFrame(frame);
  if (queued) {
    {
      std::lock_guard guard(workMutex_);
      // A notification is lost when the decode loop is busy; the flag stays set and makes its next
      // wait return at once.
      workWaiting_ = true;
    }
    workArrived_.notify_one();
  }
  return queued;
}

std::shared_ptr<VideoDecoder> AVPlayer::getDecoder(int channel) {
  std::lock_guard guard(decoderLock_);
  // The lookup inserts an empty slot that is filled under the same lock, so two threads asking at
  // once get the same decoder.
  std::shared_ptr<VideoDecoder>& decoder = decoders_[static_cast<std::uint32_t>(channel)];
  if (!decoder) {
    decoder = std::make_shared<VideoDecoder>();
    decoder->setRendererTakesYuy2(renderer_->takesFormat(kFourCcYuy2));
    decoder->setDecodeThreads(decodeThreads_);
  }
  return decoder;
}

// Unlike getDecoder() this inserts nothing, so the decode loop can poll every channel without
// making decoders for unused ones.
std::shared_ptr<VideoDecoder> AVPlayer::findDecoder(int channel) {
  std::lock_guard guard(decoderLock_);
  const auto it = decoders_.find(static_cast<std::uint32_t>(channel));
  return it == decoders_.end() ? nullptr : it->second;
}

AVPlayer& AVPlayer::setDecodeThreads(int threads) {
  decodeThreads_ = threads;
  return *this;
}

void AVPlayer::decodeThread() {
  // The format each channel's renderer was given last: the first picture gives it, and so does
  // every change of the picture size.
  std::map<int, BITMAPINFOHEADER> givenFormats;
  _decode_frameInfo picture;
  while (!stop_) {
    bool busy = false;
    // Channels at or above the count are not polled: with the default of 1, only channel 0 is
    // decoded.
    const int channels = channelCount_;
    for (int channel = 0; channel < channels && !stop_; ++channel) {
      const auto decoder = findDecoder(channel);
      if (!decoder) continue;
      // Takes at most one picture per channel and round, so a long queue on one channel does not
      // hold up the others.
      if (!decoder->decodeNext(&picture)) {
        // No picture does not mean no work: pending input keeps the loop from going to sleep.
        busy = busy || decoder->hasPendingWork();
        continue;
      }
      busy = true;
      if (picture.frameKind != kFrameKindVideo) continue;
      const BITMAPINFOHEADER format = decoder->getOutputFormat();
      const auto given = givenFormats.find(channel);
      if (given == givenFormats.end() || std::memcmp(&given->second, &format, sizeof(format)) != 0) {
        // Remembered only when the renderer accepts it, so a refused format is offered again with
        // the next picture.
        if (renderer_->setChannelFormat(channel, &format)) givenFormats[channel] = format;
      }
      renderer_->inputFrame(channel, &picture);
      if (picture.keyFrame == 1) {
        // Copied under the lock but called outside it, so the callback may itself call
        // setFrameCallback() without deadlock. The data pointer belongs to picture, which the next
        // decode reuses, so the callback must copy what it wants to keep.
        FrameCallback callback;
        {
          std::lock_guard guard(callbackMutex_);
          callback = frameCallback_;
        }
        if (callback) callback(channel, format.biWidth, format.biHeight, picture.data.data(), picture.dataLength);
      }
    }
    if (busy) continue;
    std::unique_lock guard(workMutex_);
    workArrived_.wait_for(guard, std::chrono::milliseconds(kIdleWaitMs), [this] { return workWaiting_; });
    // Cleared under the mutex before the next round looks at the decoders; a frame queued from
    // here on sets it again and is not missed.
    workWaiting_ = false;
  }
}

void AVPlayer::renderThread() {
  while (!stop_) {
    renderer_->waitForPicture(kRenderPeriodMs);
    // A stop during the wait leaves here, without one more render.
    if (stop_) break;
    renderer_->render();
  }
}
