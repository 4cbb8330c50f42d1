#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "preview/player/CDecodeBase.h"
#include "preview/player/PictureLimits.h"

struct AVFrame;

// A codec over FFmpeg's libavcodec: H.264, H.265 or MJPEG to YUY2. Planar 4:2:0 and 4:2:2
// pictures are packed by PlanarToYuy2; any other layout goes through libswscale. Decoding
// runs on threadCount slice threads of libavcodec (0: one per core), in low-delay mode: a
// picture comes out of the call that took its data. A stream whose parameter sets or pictures
// are beyond PictureLimits (taken at open) is refused before the decoder sizes anything for it:
// decode then gives kDecodePictureTooLarge. A picture is packed on helper threads while
// the next packet decodes, so decode gives the picture of an earlier call and
// takePendingPicture the one still packing. Called on the player's decode thread only.
class LibavVideoCodec : public CDecodeBase {
 public:
  enum class Kind { kH264, kH265, kMjpeg };

  LibavVideoCodec(Kind kind, int threadCount);
  ~LibavVideoCodec() override;
  LibavVideoCodec(const LibavVideoCodec&) = delete;
  LibavVideoCodec& operator=(const LibavVideoCodec&) = delete;

  int queryOutputFormat(const BITMAPINFOHEADER* input, BITMAPINFOHEADER* output) override;
  int reserved(std::uint32_t first, std::uint32_t second) override;
  int open(const BITMAPINFOHEADER* input, const BITMAPINFOHEADER* output) override;
  int decode(const std::uint8_t* data, int length, std::vector<std::uint8_t>& picture, int* pictureLength,
             int parameter) override;
  int getOutputFormat(BITMAPINFOHEADER* out) override;
  int getInputFormat(BITMAPINFOHEADER* out) override;
  int close() override;
  std::int64_t lastPictureTag() const override { return pictureTag_; }
  int takePendingPicture(std::vector<std::uint8_t>& picture, int* pictureLength) override;
  bool hasPendingPicture() const override;

  Kind kind() const { return kind_; }
  bool pictureTooLarge() const override { return pictureTooLarge_; }
  // The size of the refused picture.
  int refusedWidth() const { return refusedWidth_; }
  int refusedHeight() const { return refusedHeight_; }
  // Frames the decoder refused as damaged.
  std::uint64_t failedFrames() const { return failedFrames_; }

 private:
  struct State;

  // Gives the picture packed since the last call (0) and starts packing the next one.
  int receivePicture(std::vector<std::uint8_t>& picture, int* pictureLength);
  void startPacking(AVFrame* frame);
  int finishPacking(std::vector<std::uint8_t>& picture, int* pictureLength);
  // False (and the codec refuses the stream from then on) when the packet's picture is too large.
  bool sizeAllowed(const std::uint8_t* data, int length);
  bool checkPictureSize(int width, int height);

  Kind kind_;
  int threadCount_;
  BITMAPINFOHEADER inputFormat_{};
  BITMAPINFOHEADER outputFormat_{};
  std::int64_t pictureTag_ = -1;
  PictureLimits limits_;
  bool pictureTooLarge_ = false;
  int refusedWidth_ = 0;
  int refusedHeight_ = 0;
  std::uint64_t failedFrames_ = 0;
  std::unique_ptr<State> state_;
};
