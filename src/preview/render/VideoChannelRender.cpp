/*
 * Holds one channel's decoded pictures between two threads and works out where they are drawn.
 * inputFrame appends copies to the queue and takeNext moves the front one into current_, both
 * under queueMutex_. A new format or rectangle only clears the computed flags; the fitted and
 * guide rectangles are then worked out from format_ and drawRect_ when next needed. So both must
 * be set before a computed rectangle means anything.
 */
#include "preview/render/VideoChannelRender.h"

#include <cstdlib>
#include <utility>

namespace {

constexpr std::uint32_t kCompressionRle8 = 1;
constexpr std::uint32_t kCompressionRle4 = 2;
constexpr std::uint32_t kCompressionBitFields = 3;
constexpr int kUhdWidth = 3840;
constexpr int kUhdHeight = 2160;

// Centre and corner factors of the guide view: one set for a 4K picture, one for the rest.
struct GuideFactors {
  // The factors are fractions of half the picture, measured outwards from its centre: a and c give
  // the outer and inner x edges of a corner part, b and d its outer and inner y edges.
  double centreX;
  double centreTop;
  double centreBottom;
  double a;
  double b;
  double c;
  double d;
};
constexpr GuideFactors kUhdGuide{0.2, 0.25, 0.25, 0.76, 0.85, 0.55, 0.4};
constexpr GuideFactors kOtherGuide{0.15, 0.16, 0.1, 0.84, 0.87, 0.62, 0.57};

// YUY2 samples come in pixel pairs: a rectangle starts and ends on a pair.
void evenEdges(RECT& rect) {
  // An odd edge moves one pixel left, so 461 becomes 460.
  if (rect.left & 1) --rect.left;
  if (rect.right & 1) --rect.right;
}

// The cast drops the fraction: less(1920, 0.76) is 460.8 and gives 460.
std::int32_t less(int base, double factor) { return static_cast<std::int32_t>(base - factor * base); }
std::int32_t more(int base, double factor) { return static_cast<std::int32_t>(base + factor * base); }

}  // namespace

bool VideoChannelRender::getFittedRect(RECT* out) {
  if (!out) return false;
  if (!fittedComputed_) computeFittedRect();
  *out = fittedRect_;
  return true;
}

bool VideoChannelRender::setFormat(const BITMAPINFOHEADER* format) {
  if (!format) return false;
  const std::uint32_t compression = format->biCompression;
  if (compression == kCompressionRle8 || compression == kCompressionRle4 || compression == kCompressionBitFields) {
    return false;
  }
  // Compression 0 is plain RGB, where only whole-byte depths pass. Other codes, such as a YUV
  // FourCC, are stored whatever their bit count.
  if (compression == 0) {
    switch (format->biBitCount) {
      case 8:
      case 16:
      case 24:
      case 32:
        break;
      default:
        return false;
    }
  }
  // A refused format has returned by now, so the previous one stays in force.
  format_ = *format;
  fittedComputed_ = false;
  guideComputed_ = false;
  return true;
}

void VideoChannelRender::release() {
  {
    std::lock_guard guard(queueMutex_);
    queue_.clear();
  }
  // current_ needs no queue lock, because inputFrame never touches it.
  current_.reset();
}

bool VideoChannelRender::setRect(std::uintptr_t window, const RECT& rect) {
  window_ = window;
  drawRect_ = rect;
  fittedComputed_ = false;
  guideComputed_ = false;
  return true;
}

void VideoChannelRender::resetRect() {
  window_ = 0;
  drawRect_ = {};
  fittedComputed_ = false;
  guideComputed_ = false;
}

bool VideoChannelRender::renderFrame(const std::uint8_t*, std::size_t) { return false; }

bool VideoChannelRender::renderCurrent() {
  if (!takeNext()) return false;
  // The result is not passed on: true tells that a picture left the queue, not that it could be
  // rendered.
  renderFrame(current_->frame.data.data(), current_->frame.data.size());
  return true;
}

bool VideoChannelRender::takeNext() {
  std::lock_guard guard(queueMutex_);
  if (queue_.empty()) return false;
  // The move frees the previous picture. With an empty queue the old one stays current.
  current_ = std::move(queue_.front());
  queue_.pop_front();
  return true;
}

void VideoChannelRender::computeFittedRect() {
  // Set before the early return too, so a whole-rectangle result also counts as computed.
  fittedComputed_ = true;
  fittedRect_ = drawRect_;
  const int width = format_.biWidth;
  // A bitmap header may give a negative height for top-down lines; only the size matters here.
  const int height = std::abs(format_.biHeight);
  const bool keepAspect = fitMode_ == kFitKeepAspect || (fitMode_ == kFitAutomatic && width == height);
  if (!keepAspect || width <= 0 || height <= 0) return;
  const float ratio = static_cast<float>(width) / static_cast<float>(height);
  const int rectWidth = drawRect_.width();
  const int rectHeight = drawRect_.height();
  // The rectangle is too narrow for the picture: full width, bars above and below. 1920x1080 in
  // 1000x1000 gives height 562, top 219, bottom 781.
  if (static_cast<float>(rectWidth) < static_cast<float>(rectHeight) * ratio) {
    const int fitted = static_cast<int>(static_cast<float>(rectWidth) / ratio);
    fittedRect_.top = drawRect_.top + (rectHeight - fitted) / 2;
    fittedRect_.bottom = fittedRect_.top + fitted;
  } else {
    // Full height, bars at the sides: 1920x1080 in 2000x900 gives width 1600, from 200 to 1800.
    const int fitted = static_cast<int>(static_cast<float>(rectHeight) * ratio);
    fittedRect_.left = drawRect_.left + (rectWidth - fitted) / 2;
    fittedRect_.right = fittedRect_.left + fitted;
  }
}

void VideoChannelRender::computeGuide() {
  guideComputed_ = true;
  const int width = format_.biWidth;
  const int height = std::abs(format_.biHeight);
  const int h = width / 2;
  const int v = height / 2;
  const GuideFactors& f = (width == kUhdWidth && height == kUhdHeight) ? kUhdGuide : kOtherGuide;
  const RECT centre{less(h, f.centreX), less(v, f.centreTop), more(h, f.centreX), more(v, f.centreBottom)};
  // For 3840x2160, h is 1920 and v 1080, so the top left part spans x 460 to 864 and y 162 to 648.
  const std::int32_t a = less(h, f.a);
  const std::int32_t b = less(v, f.b);
  const std::int32_t c = less(h, f.c);
  const std::int32_t d = less(v, f.d);
  // Order: top left, top right, bottom left, bottom right, centre. The other corners mirror the
  // first, so the right ones span x 2976 to 3380 in the 4K example.
  guideSources_ = {RECT{a, b, c, d}, RECT{2 * h - c, b, 2 * h - a, d}, RECT{a, 2 * v - d, c, 2 * v - b},
                   RECT{2 * h - c, 2 * v - d, 2 * h - a, 2 * v - b}, centre};
  for (RECT& source : guideSources_) evenEdges(source);

  // Parts are shown at twice their size: the 404x486 corner of the 4K example becomes 808x972.
  const std::int32_t cornerWidth = 2 * (c - a);
  const std::int32_t cornerHeight = 2 * (d - b);
  const RECT& r = drawRect_;
  const std::int32_t cx = r.left + (r.right - r.left) / 2;
  const std::int32_t cy = r.top + (r.bottom - r.top) / 2;
  const std::int32_t centreWidth = guideSources_[4].width();
  const std::int32_t centreHeight = guideSources_[4].height();
  // Corner parts are pinned to the corners of the draw rectangle and keep their size whatever its
  // size, so in a small one they overlap.
  guideTargets_ = {RECT{r.left, r.top, r.left + cornerWidth, r.top + cornerHeight},
                   RECT{r.right - cornerWidth, r.top, r.right, r.top + cornerHeight},
                   RECT{r.left, r.bottom - cornerHeight, r.left + cornerWidth, r.bottom},
                   RECT{r.right - cornerWidth, r.bottom - cornerHeight, r.right, r.bottom},
                   RECT{cx - centreWidth, cy - centreHeight, cx + centreWidth, cy + centreHeight}};
}

std::size_t VideoChannelRender::inputFrame(const _decode_frameInfo& frame, std::int64_t queuedAtNs) {
  auto copy = std::make_unique<Picture>();
  copy->frame = frame;
  copy->queuedAtNs = queuedAtNs;
  // The picture is copied before the lock is taken, so the render thread is not held up by the
  // copy.
  std::lock_guard guard(queueMutex_);
  std::size_t dropped = 0;
  // The check comes before the push, so a limit of 10 lets the queue reach 11, and a limit of 0
  // still keeps the newest picture.
  while (queue_.size() > frameLimit_) {
    queue_.pop_front();
    ++dropped;
  }
  queue_.push_back(std::move(copy));
  return dropped;
}

void VideoChannelRender::setFrameLimit(std::size_t limit) {
  std::lock_guard guard(queueMutex_);
  // A lower limit trims nothing now; the next inputFrame does.
  frameLimit_ = limit;
}

std::size_t VideoChannelRender::queuedFrames() const {
  std::lock_guard guard(queueMutex_);
  return queue_.size();
}

void VideoChannelRender::setGuide(bool guide) { guide_ = guide; }
