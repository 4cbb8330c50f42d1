#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>

#include "preview/player/DecoderRecords.h"
#include "preview/render/RenderRecords.h"

class QPainter;

// One channel of a renderer: a bounded queue of decoded pictures, its picture format, its
// rectangle in the window, the fitted rectangle and the guide view's five source and destination
// rectangles. The decode thread queues pictures (inputFrame); the render thread draws; the
// rectangles are set under the renderer's render lock.
class VideoChannelRender {
 public:
  enum FitMode : std::int32_t { kFitAutomatic = 0, kFitWhole = 1, kFitKeepAspect = 2 };
  static constexpr std::size_t kDefaultFrameLimit = 10;
  static constexpr int kGuideRects = 5;

  // A queued picture and when the decode thread handed it over (steady clock, ns).
  struct Picture {
    _decode_frameInfo frame;
    std::int64_t queuedAtNs = 0;
  };

  explicit VideoChannelRender(int channel) : channel_(channel) {}
  virtual ~VideoChannelRender() = default;
  VideoChannelRender(const VideoChannelRender&) = delete;
  VideoChannelRender& operator=(const VideoChannelRender&) = delete;

  int channel() const { return channel_; }
  // The fitted rectangle, computed when needed. Render thread, or under the render lock.
  virtual bool getFittedRect(RECT* out);
  // Base: stores the format. False for a format no surface can hold.
  virtual bool setFormat(const BITMAPINFOHEADER* format);
  // Drops the queue and the current picture.
  virtual void release();
  virtual bool setRect(std::uintptr_t window, const RECT& rect);
  virtual void resetRect();
  // Base: nothing. data holds length bytes of a picture of the stored format.
  virtual bool renderFrame(const std::uint8_t* data, std::size_t length);
  // Base: takes the next queued picture as the current one and renders it; true when a new
  // picture was taken. Render thread.
  virtual bool renderCurrent();
  virtual void computeFittedRect();
  virtual void computeGuide();

  // Queues a copy, dropping the oldest pictures over the limit; their count is returned. Called
  // on the decode thread.
  std::size_t inputFrame(const _decode_frameInfo& frame, std::int64_t queuedAtNs);
  void setFrameLimit(std::size_t limit);
  std::size_t queuedFrames() const;
  void setGuide(bool guide);
  bool guide() const { return guide_; }
  BITMAPINFOHEADER format() const { return format_; }
  RECT drawRect() const { return drawRect_; }
  const std::array<RECT, kGuideRects>& guideSources() const { return guideSources_; }
  const std::array<RECT, kGuideRects>& guideTargets() const { return guideTargets_; }
  // The picture drawn last, if any. Render thread.
  const Picture* current() const { return current_.get(); }

 protected:
  // The next queued picture becomes the current one; false when none is queued.
  bool takeNext();

  int channel_;
  BITMAPINFOHEADER format_{};
  std::uintptr_t window_ = 0;
  RECT drawRect_{};
  bool fittedComputed_ = false;
  // A live picture is never stretched: circles stay round, with bars beside or above it.
  FitMode fitMode_ = kFitKeepAspect;
  RECT fittedRect_{};
  mutable std::mutex queueMutex_;
  std::deque<std::unique_ptr<Picture>> queue_;
  std::size_t frameLimit_ = kDefaultFrameLimit;
  std::unique_ptr<Picture> current_;
  ChannelDrawCallback drawCallback_;
  std::atomic<bool> guide_{false};
  bool guideComputed_ = false;
  std::array<RECT, kGuideRects> guideSources_{};
  std::array<RECT, kGuideRects> guideTargets_{};
};
