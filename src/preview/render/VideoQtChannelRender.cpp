/*
 * Converts a channel's pictures to a 32-bit surface and paints that surface scaled. setFormat has
 * to succeed first, since it makes the surface that renderFrame fills. draw then takes a queued
 * picture, converts it and paints the fitted or guide view. The surface outlives the picture's
 * turn, so a draw without a new picture repeats the last one.
 */
#include "preview/render/VideoQtChannelRender.h"

#include <QPainter>
#include <cstdlib>
#include <cstring>

#include "log/LogObject.h"
#include "preview/player/PictureBandWorkers.h"
#include "preview/render/Yuy2ToRgb32.h"

namespace {

// Bands a 4K picture is turned into its surface in, at once.
constexpr int kConvertBands = 4;
// From this height on, YUY2 is converted by the band workers; lower pictures are converted on the
// calling thread.
constexpr int kBandedMinLines = 720;

// Lines count as tightly packed, matching the source strides in renderFrame: 1920x1080 needs
// 4147200 bytes as YUY2 and 6220800 as 24 bits.
std::size_t pictureBytes(const BITMAPINFOHEADER& format) {
  const std::size_t width = static_cast<std::size_t>(std::max(format.biWidth, 0));
  const std::size_t height = static_cast<std::size_t>(std::abs(format.biHeight));
  if (format.biCompression == kFourCcYuy2) return width * 2 * height;
  return width * (format.biBitCount / 8) * height;
}

// Built from width and height, because QRect's own right and bottom are inclusive while RECT's are
// exclusive.
QRect toQRect(const RECT& rect) { return QRect(rect.left, rect.top, rect.width(), rect.height()); }

}  // namespace

VideoQtChannelRender::VideoQtChannelRender(int channel) : VideoChannelRender(channel) {}

// Defined here, where PictureBandWorkers is complete: the unique_ptr must be able to delete it.
VideoQtChannelRender::~VideoQtChannelRender() = default;

bool VideoQtChannelRender::setFormat(const BITMAPINFOHEADER* format) {
  if (!format) return false;
  // Every header field counts: a difference in any of them makes a new surface, which stays
  // undrawn until its first picture.
  if (!surface_.isNull() && std::memcmp(format, &format_, sizeof(BITMAPINFOHEADER)) == 0) return true;
  const bool uncompressed = format->biCompression == 0 && (format->biBitCount == 24 || format->biBitCount == 32);
  if (format->biCompression != kFourCcYuy2 && !uncompressed) return false;
  const int width = format->biWidth;
  const int height = std::abs(format->biHeight);
  // An odd YUY2 width would split a pixel pair.
  if (width <= 0 || height <= 0 || (format->biCompression == kFourCcYuy2 && (width & 1))) return false;
  if (!VideoChannelRender::setFormat(format)) return false;
  surface_ = QImage(width, height, QImage::Format_RGB32);
  surface_.fill(Qt::black);
  surfaceFilled_ = false;
  // QImage is null when its memory could not be allocated.
  return !surface_.isNull();
}

void VideoQtChannelRender::release() {
  VideoChannelRender::release();
  surface_ = QImage();
  surfaceFilled_ = false;
  format_ = {};
}

bool VideoQtChannelRender::renderFrame(const std::uint8_t* data, std::size_t length) {
  if (surface_.isNull() || !data) return false;
  const std::size_t needed = pictureBytes(format_);
  // Checked up front because the conversions below read a whole picture without looking at length.
  // Extra bytes are ignored.
  if (length < needed) {
    ZYR_LOG(2, "a picture of %zu bytes is short of its %dx%d format (%zu bytes)", length, format_.biWidth,
            format_.biHeight, needed);
    return false;
  }
  const int width = surface_.width();
  const int height = surface_.height();
  // bits() detaches a shared image, so it is called once here, before the bands write through the
  // pointer.
  std::uint8_t* target = surface_.bits();
  const std::ptrdiff_t targetStride = surface_.bytesPerLine();
  if (format_.biCompression == kFourCcYuy2) {
    const std::ptrdiff_t sourceStride = static_cast<std::ptrdiff_t>(width) * 2;
    if (height >= kBandedMinLines) {
      if (!converters_) converters_ = std::make_unique<PictureBandWorkers>(kConvertBands);
      converters_->start([=](int band, int count) {
        Yuy2ToRgb32::convertBand(data, sourceStride, width, height, target, targetStride, band, count);
      });
      // The bands work on raw pointers into data and the surface, so they must finish before this
      // method returns.
      converters_->wait();
    } else {
      // Band 0 of 1 is the whole picture.
      Yuy2ToRgb32::convertBand(data, sourceStride, width, height, target, targetStride, 0, 1);
    }
  } else {
    // Uncompressed pictures are stored bottom line first, as blue-green-red(-x).
    const int bytesPerPixel = format_.biBitCount / 8;
    const std::size_t sourceStride = static_cast<std::size_t>(width) * bytesPerPixel;
    for (int line = 0; line < height; ++line) {
      const std::uint8_t* s = data + sourceStride * static_cast<std::size_t>(height - 1 - line);
      auto* o = reinterpret_cast<QRgb*>(target + targetStride * line);
      for (int x = 0; x < width; ++x, s += bytesPerPixel) o[x] = qRgb(s[2], s[1], s[0]);
    }
  }
  surfaceFilled_ = true;
  return true;
}

bool VideoQtChannelRender::draw(QPainter& painter) {
  const bool taken = takeNext();
  // A picture that renderFrame refuses leaves the surface alone, so the previous one is drawn
  // again and the result is still true.
  if (taken) renderFrame(current_->frame.data.data(), current_->frame.data.size());
  if (surface_.isNull() || !surfaceFilled_) return taken;
  painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
  if (!guide_) {
    RECT fitted;
    getFittedRect(&fitted);
    painter.drawImage(toQRect(fitted), surface_, surface_.rect());
  } else {
    if (!guideComputed_) computeGuide();
    // The centre part has the last index and so lies over any corner it overlaps.
    for (int i = 0; i < kGuideRects; ++i) {
      painter.drawImage(toQRect(guideTargets_[static_cast<std::size_t>(i)]), surface_,
                        toQRect(guideSources_[static_cast<std::size_t>(i)]));
    }
  }
  // The overlay gets the channel's whole rectangle, bars included.
  if (drawCallback_) drawCallback_(channel_, &painter, drawRect_);
  return taken;
}
