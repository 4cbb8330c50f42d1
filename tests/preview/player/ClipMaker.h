#pragma once

#include <QTemporaryDir>
#include <cstdint>
#include <string>
#include <vector>

#include "preview/player/AccessUnitSplitter.h"
#include "preview/player/DecoderRecords.h"

// Makes small clips with the ffmpeg tool in a temporary folder and cuts them into the frames a
// device would send.
class ClipMaker {
 public:
  struct Frame {
    std::vector<std::uint8_t> data;
    bool keyFrame = false;
  };

  ClipMaker();
  bool valid() const { return dir_.isValid(); }
  std::string path(const std::string& name) const;

  // A solid-colour (colour "0xRRGGBB") or test-pattern ("testsrc") H.264 or H.265 Annex B
  // stream with a key frame every keyInterval frames. Empty on failure (*error says why).
  std::string makeStream(const std::string& name, std::uint32_t decodeType, const std::string& source, int width,
                         int height, int frames, int keyInterval, std::string* error);
  // Single JPEG pictures of the pixel format (yuvj420p, yuvj422p, yuvj444p).
  std::vector<Frame> makeJpegFrames(const std::string& name, const std::string& colour, int width, int height,
                                    int frames, const std::string& pixelFormat, std::string* error);
  // The access units of a stream file.
  static std::vector<Frame> splitStream(const std::string& file, std::uint32_t decodeType);
  // ffmpeg's own decode of the first picture of a file in its native planar layout.
  std::vector<std::uint8_t> referencePlanes(const std::string& file, std::string* error);

  static _input_frameInfo inputRecord(const Frame& frame, std::uint32_t decodeType, std::uint64_t index);

 private:
  QTemporaryDir dir_;
};
