#pragma once

#include <cstdint>
#include <vector>

#include "preview/player/DecoderRecords.h"

// One codec of the per-channel decoder: turns one compressed picture into packed YUY2.
// Called on the player's decode thread only.
class CDecodeBase {
 public:
  // Results of decode besides 0 (a picture).
  static constexpr int kDecodeNoPicture = 1;
  static constexpr int kDecodePictureTooLarge = 2;  // the stream's pictures are beyond the set limit

  virtual ~CDecodeBase() = default;

  // output = the YUY2 format of the input's size; 0.
  virtual int queryOutputFormat(const BITMAPINFOHEADER* input, BITMAPINFOHEADER* output) = 0;
  virtual int reserved(std::uint32_t first, std::uint32_t second) = 0;
  // 0 on success, 1 on failure.
  virtual int open(const BITMAPINFOHEADER* input, const BITMAPINFOHEADER* output) = 0;
  // 0 when a picture was written. picture is resized to the decoded picture (whose size may
  // differ from the format given to open; the output format then follows it), so a peer's
  // stream can never write past it. A length of 0 or below asks for a picture the codec still
  // holds (end of stream); once none is left the codec takes new frames again.
  virtual int decode(const std::uint8_t* data, int length, std::vector<std::uint8_t>& picture, int* pictureLength,
                     int parameter) = 0;
  virtual int getOutputFormat(BITMAPINFOHEADER* out) = 0;
  virtual int getInputFormat(BITMAPINFOHEADER* out) = 0;
  // Frees the library decoder; 0.
  virtual int close() = 0;
  // YUY2 (width x height, width even) to 24-bit blue-green-red lines, bottom line first, as a
  // renderer without YUY2 takes them; out holds width x height x 3 bytes. 0.
  virtual int convertToRgb24(const std::uint8_t* src, int width, int height, std::uint8_t* out);

  // A codec that decodes on several threads gives a picture some frames after its data. The tag
  // set before a decode call comes back with the picture of that data, so the picture keeps its
  // own frame's record. -1 when the codec does not carry tags.
  virtual void setNextTag(std::int64_t tag) { nextTag_ = tag; }
  virtual std::int64_t lastPictureTag() const { return nextTag_; }
  // A codec may still be finishing a picture after decode returned; this waits for it and gives
  // it as decode would (0), or 1 when none is pending.
  virtual int takePendingPicture(std::vector<std::uint8_t>& /*picture*/, int* /*pictureLength*/) { return 1; }
  virtual bool hasPendingPicture() const { return false; }
  // The stream claimed a picture beyond the largest allowed; the codec takes none of it any more.
  virtual bool pictureTooLarge() const { return false; }

 protected:
  std::int64_t nextTag_ = -1;
};
