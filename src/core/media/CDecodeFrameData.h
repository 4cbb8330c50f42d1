#pragma once

#include <cstdint>

#include "core/media/CFrameDataEx.h"

// A decoded picture as the playback layer hands it to its observers: the frame's bytes (usually
// borrowed from the decoder for the length of the notification) and what the decoder said of
// them. Any thread, as its base.
class CDecodeFrameData : public CFrameDataEx {
 public:
  enum PictureType : std::uint32_t {
    kPictureNone = 0,
    kPictureDecoded = 2,
    kPictureFlagged = 3,
  };

  CDecodeFrameData(std::uint8_t* data, std::uint32_t length, bool copy) : CFrameDataEx(data, length, copy) {}

  std::uint32_t pictureType_ = kPictureNone;
  std::uint32_t width_ = 0;
  std::uint32_t height_ = 0;
  // The two further values of the decoder's frame info, passed on as they came.
  std::uint32_t infoValue1_ = 0;
  std::uint32_t infoValue2_ = 0;
  std::uint64_t time_ = 0;
  std::uint32_t reserved_[4] = {};
};
