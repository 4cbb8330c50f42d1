/*
 * Decodes video on a thread of its own and shows the result. inputVideo() gives each frame to
 * decoder_ and raises pendingFrames_, which wakes decodeLoop(); that takes the pictures out and
 * hands each to the presenter, then to the picture handler. mutex_ guards the state both sides
 * share and is released while those callbacks run. A picture that is too large ends the stream for
 * good: an event is sent and later frames are refused. stop() ends the thread and blanks the
 * window, and the destructor calls it.
 */
#include "preview/rtsp/DecoderPlayEngine.h"

#include <pthread.h>

#include <QImage>
#include <atomic>
#include <utility>

#include "platform/mediaplay/ShflFraming.h"
#include "preview/render/RenderRecords.h"
#include "preview/render/VideoWindowRegistry.h"
#include "preview/render/Yuy2ToRgb32.h"

namespace {

// Guards the presenter shared by all engines. As a function-local static it exists from its first
// use, whatever the order of static initialisation.
std::mutex& presenterMutex() {
  static std::mutex mutex;
  return mutex;
}

// Hands the picture to the view that holds the window, as the player's renderer does.
void presentToView(std::uintptr_t window, const MediaPlayEngine::Picture& picture) {
  const int width = static_cast<int>(picture.width);
  const int height = static_cast<int>(picture.height);
  // YUY2 takes two bytes per pixel: 640 x 480 needs 614400 bytes, and a shorter picture is dropped
  // before the conversion could read past its end.
  if (width < 2 || height < 1 || picture.length < static_cast<std::size_t>(width) * height * 2) return;
  QImage image(width, height, QImage::Format_RGB32);
  if (image.isNull()) return;
  // YUY2 stores pixels in pairs, so the converted width is rounded down to even: 641 becomes 640.
  // The source stride still follows the full width.
  Yuy2ToRgb32::convertBand(picture.data, static_cast<std::ptrdiff_t>(width) * 2, width & ~1, height, image.bits(),
                           image.bytesPerLine(), 0, 1);
  // One counter serves all engines, so the numbers rise across windows and a single window may see
  // gaps.
  static std::atomic<std::uint64_t> sequence{0};
  PresentInfo info;
  info.timeMicroseconds = picture.fileTime;
  info.sequence = ++sequence;
  VideoWindowRegistry::present(window, image, info);
}

DecoderPlayEngine::Presenter& sharedPresenter() {
  static DecoderPlayEngine::Presenter presenter = presentToView;
  return presenter;
}

std::uint32_t decodeTypeOf(std::uint32_t fourCc) {
  if (fourCc == ShflFraming::kFourCcHevc) return kDecodeTypeH265;
  if (fourCc == ShflFraming::kFourCcMjpeg) return kDecodeTypeMjpeg;
  // Any other code, 0 included, also ends here and is treated as H.264.
  return kDecodeTypeNone;  // H.264
}

}  // namespace

DecoderPlayEngine::DecoderPlayEngine() {
  {
    std::lock_guard lock(presenterMutex());
    // Copied once per engine: setPresenter() affects engines built later, not those already
    // running.
    presenter_ = sharedPresenter();
  }
  decoder_.setRendererTakesYuy2(true);
  decoder_.setDecodeThreads(kDecodeThreads);
  // Started last, so the loop finds the decoder already configured.
  thread_ = std::thread([this] { decodeLoop(); });
}

DecoderPlayEngine::~DecoderPlayEngine() { stop(); }

void DecoderPlayEngine::setPresenter(Presenter presenter) {
  std::lock_guard lock(presenterMutex());
  sharedPresenter() = std::move(presenter);
}

MediaPlayEngineFactory DecoderPlayEngine::factory() {
  return [] { return std::make_unique<DecoderPlayEngine>(); };
}

void DecoderPlayEngine::setPictureHandler(PictureHandler handler) {
  std::lock_guard lock(mutex_);
  handler_ = std::move(handler);
}

void DecoderPlayEngine::setEventHandler(EventHandler handler) {
  std::lock_guard lock(mutex_);
  eventHandler_ = std::move(handler);
}

void DecoderPlayEngine::setWindow(std::uintptr_t window) {
  std::lock_guard lock(mutex_);
  window_ = window;
}

bool DecoderPlayEngine::inputVideo(const VideoFrame& frame) {
  _input_frameInfo record;
  {
    std::lock_guard lock(mutex_);
    if (stopping_ || refused_) return false;
    // Only key frames name their codec; the frames between them keep the last one.
    if (frame.fourCc) fourCc_ = frame.fourCc;
    record.decodeType = decodeTypeOf(fourCc_);
  }
  record.frameKind = kFrameKindVideo;
  record.keyFrame = frame.keyFrame ? 1 : 0;
  record.dataLength = static_cast<std::uint32_t>(frame.length);
  record.timeMicroseconds = frame.fileTime;
  record.width = frame.width;
  record.height = frame.height;
  record.data = frame.data;
  if (!decoder_.inputFrame(&record)) return false;
  {
    std::lock_guard lock(mutex_);
    // Counted only after the decoder has accepted the frame, so the woken loop finds it there.
    ++pendingFrames_;
  }
  wake_.notify_one();
  return true;
}

void DecoderPlayEngine::stop() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  // A handler on the decode thread may call stop(); a thread cannot join itself, so the join is
  // skipped then.
  if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) thread_.join();
  decoder_.clear();
  // A stopped live view must not look frozen: its window loses the last picture. After the join,
  // so no picture of this engine can follow.
  std::uintptr_t shown;
  {
    std::lock_guard lock(mutex_);
    // Taking the window out of the record makes a second stop() blank nothing.
    shown = std::exchange(shownWindow_, 0);
  }
  if (shown) VideoWindowRegistry::present(shown, QImage(), PresentInfo{});
}

void DecoderPlayEngine::refuseStream() {
  EventHandler handler;
  {
    std::lock_guard lock(mutex_);
    // refused_ is not reset, so the event goes out at most once per engine.
    if (refused_) return;
    refused_ = true;
    handler = eventHandler_;
  }
  decoder_.clear();
  if (handler) handler(kEventPictureTooLarge);
}

bool DecoderPlayEngine::isStopping() {
  std::lock_guard lock(mutex_);
  return stopping_;
}

void DecoderPlayEngine::showPicture(const _decode_frameInfo& picture) {
  PictureHandler handler;
  std::uintptr_t window;
  {
    std::lock_guard lock(mutex_);
    handler = handler_;
    window = window_;
    // Remembers the window this picture goes to, since setWindow() may change window_ before
    // stop() has to blank it.
    if (window && presenter_) shownWindow_ = window;
  }
  // Points into the decode loop's own buffer, which the next picture reuses, so receivers must
  // copy what they want to keep.
  const Picture shown{picture.data.data(), picture.data.size(), picture.width, picture.height,
                      picture.timeMicroseconds};
  if (window && presenter_) presenter_(window, shown);
  if (handler) handler(shown);
}

void DecoderPlayEngine::decodeLoop() {
  pthread_setname_np(pthread_self(), "play-decode");
  _decode_frameInfo picture;
  while (true) {
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [&] { return stopping_ || pendingFrames_ > 0; });
      if (stopping_) break;
      // Set to zero rather than counted down, because the inner loop drains the decoder: three
      // frames queued during one pass need just one more. A frame arriving after this line raises
      // the count again and brings another pass.
      pendingFrames_ = 0;
    }
    // The decoder may give a picture one call after its frame: it is asked until it has nothing
    // left, so no picture waits for the next frame.
    do {
      if (decoder_.decodeNext(&picture)) showPicture(picture);
      if (decoder_.pictureTooLarge()) {
        refuseStream();
        break;
      }
    } while (decoder_.hasPendingWork() && !isStopping());
  }
  // Closed on the thread that decoded, after its last use there.
  decoder_.close();
}
