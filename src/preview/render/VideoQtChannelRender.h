#pragma once

#include <QImage>
#include <memory>

#include "preview/render/VideoChannelRender.h"

class PictureBandWorkers;
class QPainter;

// A channel drawn with QPainter: each new picture is turned once into a 32-bit surface, which is
// then drawn smoothly scaled onto the fitted rectangle, or in five parts for the guide view.
// Render thread, apart from what the base allows elsewhere.
class VideoQtChannelRender : public VideoChannelRender {
 public:
  explicit VideoQtChannelRender(int channel);
  ~VideoQtChannelRender() override;

  // Makes the surface for the format: YUY2, or uncompressed 24 (bottom-up) or 32 bits. The same
  // format keeps the surface.
  bool setFormat(const BITMAPINFOHEADER* format) override;
  void release() override;
  // False, leaving the surface as it was, when length is short of a whole picture of the format.
  bool renderFrame(const std::uint8_t* data, std::size_t length) override;
  // Takes the next picture into the surface, if one is queued, and draws the surface; true when
  // a new picture was taken.
  bool draw(QPainter& painter);

  const QImage& surface() const { return surface_; }

 private:
  QImage surface_;
  bool surfaceFilled_ = false;
  std::unique_ptr<PictureBandWorkers> converters_;
};
