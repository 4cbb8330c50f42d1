/*
 * Turns compressed frames into YUY2 or RGB24 pictures and hands pass-through and format records on
 * as bytes. inputFrame queues a copy on the receive thread; decodeNext pops it on the decode
 * thread, where decodeQueued selects the codec, decodes, and lets finishPicture fill in size and
 * format. A codec may give a picture later than its frame, so a tag ties the picture to the record
 * kept in pending_. The codec, pending_ and keyFrameSeen_ are used on the decode thread alone;
 * formatMutex_ guards the two formats.
 */
#include "preview/player/VideoDecoder.h"

#include <algorithm>
#include <cstdlib>

#include "log/LogObject.h"
#include "preview/player/CHisi_MJPEGCodec.h"
#include "preview/player/CHisi_VideoCodecH265.h"
#include "preview/player/DvrH264Decoder.h"

namespace {

constexpr std::uint16_t kRgb24BitCount = 24;
constexpr std::size_t kFormatRecordSize = sizeof(BITMAPINFOHEADER);

// Fills in the header and size only; the callers set the data and its length afterwards.
void copyHeader(const _input_frameInfo& frame, _decode_frameInfo* out) {
  static_cast<FrameRecordHeader&>(*out) = frame;
  out->width = frame.width;
  out->height = frame.height;
}

}  // namespace

VideoDecoder::VideoDecoder() : queue_(kQueueLimit) {}

// In a destructor the virtual call resolves to this class's close, not to an override.
VideoDecoder::~VideoDecoder() { close(); }

bool VideoDecoder::open(std::uint32_t decodeType) {
  // Runs for each video frame, so an unchanged type must keep the codec and the reference pictures
  // it holds.
  if (decodeType == decodeType_ && codec_) return true;
  // Also empties pending_, whose tags mean nothing to the next codec. nextTag_ runs on, so a new
  // tag never equals an old one.
  close();
  std::lock_guard guard(formatMutex_);
  switch (decodeType) {
    case kDecodeTypeMjpeg:
      inputFormat_.biCompression = kFourCcMjpeg;
      codec_ = std::make_shared<CHisi_MJPEGCodec>(decodeThreads_);
      break;
    case kDecodeTypeH265:
      inputFormat_.biCompression = kFourCcH265;
      codec_ = std::make_shared<CHisi_VideoCodecH265>(decodeThreads_);
      break;
    default:
      inputFormat_.biCompression = kFourCcH264;
      codec_ = std::make_shared<DvrH264Decoder>(decodeThreads_);
      break;
  }
  codec_->queryOutputFormat(&inputFormat_, &outputFormat_);
  // The codec's answer is replaced by plain RGB at 3 bytes a pixel: 1920 x 1080 gives 6,220,800
  // bytes. The height may be negative, which in a bitmap header means top-down, hence abs.
  if (!rendererTakesYuy2_) {
    outputFormat_.biCompression = 0;
    outputFormat_.biBitCount = kRgb24BitCount;
    outputFormat_.biSizeImage = static_cast<std::uint32_t>(std::max(inputFormat_.biWidth, 0)) *
                                static_cast<std::uint32_t>(std::abs(inputFormat_.biHeight)) * kRgb24BitCount / 8;
  }
  if (codec_->open(&inputFormat_, &outputFormat_) != 0) {
    ZYR_LOG(2, "the codec of decode type %u did not open", decodeType);
  }
  if (outputFormat_.biSizeImage == 0) {
    outputFormat_.biSizeImage = static_cast<std::uint32_t>(std::max(outputFormat_.biWidth, 0)) *
                                static_cast<std::uint32_t>(std::abs(outputFormat_.biHeight)) *
                                outputFormat_.biBitCount / 8;
  }
  ZYR_LOG(1, "decodeType: %d, inputInfo: %d, %d, %d, %d, outputInfo: %d, %d, %d, %d", static_cast<int>(decodeType),
          inputFormat_.biWidth, inputFormat_.biHeight, inputFormat_.biBitCount,
          static_cast<int>(inputFormat_.biCompression), outputFormat_.biWidth, outputFormat_.biHeight,
          outputFormat_.biBitCount, static_cast<int>(outputFormat_.biCompression));
  decodeType_ = decodeType;
  // A new codec knows no reference picture: it starts at a key frame.
  keyFrameSeen_ = false;
  return true;
}

void VideoDecoder::close() {
  if (codec_) codec_->close();
  codec_.reset();
  pending_.clear();
  decodeType_ = kDecodeTypeNone;
}

bool VideoDecoder::inputFrame(const _input_frameInfo* frame) {
  if (!frame) return false;
  switch (frame->frameKind) {
    case kFrameKindVideo:
    case kFrameKindPassThrough:
    case kFrameKindPassThroughOther:
    case kFrameKindFormat:
      break;
    default:
      // Audio and unknown kinds never reach a video codec.
      return false;
  }
  return queue_.push(*frame).queued;
}

bool VideoDecoder::decodeNext(_decode_frameInfo* out) {
  VideoFrameQueue::Entry entry;
  if (!queue_.pop(entry)) return takePending(out);
  // The entry owns the data until the decode is done.
  entry.record.data = entry.data.data();
  // The queue keeps the record's pointer null, so both pointer and length are set from the entry's
  // own copy.
  entry.record.dataLength = static_cast<std::uint32_t>(entry.data.size());
  // With more frames waiting, the codec packs this picture while the next one decodes.
  return decodeQueued(&entry.record, out, queue_.size() > 0);
}

bool VideoDecoder::takePending(_decode_frameInfo* out) {
  if (!out || !codec_ || !codec_->hasPendingPicture()) return false;
  int pictureLength = 0;
  // YUY2 goes straight into the caller's buffer; for RGB24 it lands in yuy2_ first and
  // finishPicture converts it.
  std::vector<std::uint8_t>& target = rendererTakesYuy2_ ? out->data : yuy2_;
  if (codec_->takePendingPicture(target, &pictureLength) != 0) return false;
  // Used only if the picture's tag has no record left; it then carries little more than the decode
  // type.
  _input_frameInfo unknown;
  unknown.decodeType = decodeType_;
  return finishPicture(recordOfPicture(unknown), pictureLength, out);
}

bool VideoDecoder::pictureTooLarge() const { return codec_ && codec_->pictureTooLarge(); }

bool VideoDecoder::hasPendingWork() const { return queue_.size() > 0 || (codec_ && codec_->hasPendingPicture()); }

VideoDecoder& VideoDecoder::clear() {
  // The codec and the picture it may still hold are left alone. The emptied queue refuses video
  // until a key frame, so decoding resumes on a frame that needs no dropped reference.
  queue_.clear();
  return *this;
}

bool VideoDecoder::decodeFrame(const _input_frameInfo* frame, _decode_frameInfo* out) {
  // No frame is known to follow, so when decoding gives no picture, a pending one is taken in the
  // same call.
  return decodeQueued(frame, out, false);
}

bool VideoDecoder::decodeQueued(const _input_frameInfo* frame, _decode_frameInfo* out, bool moreWaiting) {
  if (!frame || !out) return false;
  switch (frame->frameKind) {
    case kFrameKindVideo: {
      // Must come before the key frame test, because a change of codec resets keyFrameSeen_.
      if (!open(frame->decodeType)) return false;
      if (!keyFrameSeen_) {
        if (!frame->keyFrame) return false;
        keyFrameSeen_ = true;
      }
      // Left before rememberRecord, so a frame without data takes no tag.
      if (!frame->data || frame->dataLength == 0) return false;
      int pictureLength = 0;
      std::vector<std::uint8_t>& target = rendererTakesYuy2_ ? out->data : yuy2_;
      // Must precede decode: it gives the codec the tag for the data about to go in.
      rememberRecord(*frame);
      const int decoded =
          codec_->decode(frame->data, static_cast<int>(frame->dataLength), target, &pictureLength, decodeParameter_);
      if (decoded == CDecodeBase::kDecodePictureTooLarge) {
        // Nothing queued behind it can be shown either.
        queue_.clear();
        return false;
      }
      if (decoded != 0) {
        // Nothing else to do: the picture still packing is waited for rather than left a pass.
        return !moreWaiting && takePending(out);
      }
      return finishPicture(recordOfPicture(*frame), pictureLength, out);
    }
    case kFrameKindPassThrough:
    case kFrameKindPassThroughOther:
      copyHeader(*frame, out);
      // Null data makes an empty range whatever dataLength says; the length below is then 0.
      out->data.assign(frame->data, frame->data + (frame->data ? frame->dataLength : 0));
      out->dataLength = static_cast<std::uint32_t>(out->data.size());
      return true;
    case kFrameKindFormat:
      // A record shorter than a format record gives nothing rather than bytes from past its end.
      if (!frame->data || frame->dataLength < kFormatRecordSize) return false;
      copyHeader(*frame, out);
      out->data.assign(frame->data, frame->data + kFormatRecordSize);
      out->dataLength = kFormatRecordSize;
      return true;
    default:
      return false;
  }
}

bool VideoDecoder::drain(_decode_frameInfo* out) {
  if (!out || !codec_) return false;
  int pictureLength = 0;
  std::vector<std::uint8_t>& target = rendererTakesYuy2_ ? out->data : yuy2_;
  // Null input asks the codec for a picture it still holds. One call gives at most one, so the
  // caller repeats it until it returns false.
  if (codec_->decode(nullptr, 0, target, &pictureLength, decodeParameter_) != 0) return false;
  _input_frameInfo ended;
  ended.decodeType = decodeType_;
  return finishPicture(recordOfPicture(ended), pictureLength, out);
}

void VideoDecoder::rememberRecord(const _input_frameInfo& frame) {
  _input_frameInfo record = frame;
  // The bytes belong to the caller and may be gone when the picture comes out; only the header
  // fields are kept.
  record.data = nullptr;
  const std::int64_t tag = nextTag_++;
  pending_.push_back({tag, record});
  // Pictures the codec never gives (damaged data) must not make the list grow.
  if (pending_.size() > kPendingLimit) pending_.pop_front();
  codec_->setNextTag(tag);
}

_input_frameInfo VideoDecoder::recordOfPicture(const _input_frameInfo& fallback) {
  // Tags only rise, so pending_ is sorted. With 5, 6 and 7 pending and a picture tagged 7, records
  // 5 and 6 are dropped and 7 is returned; a later picture tagged 6 would get the fallback.
  const std::int64_t tag = codec_->lastPictureTag();
  while (!pending_.empty() && pending_.front().tag < tag) pending_.pop_front();
  if (pending_.empty() || pending_.front().tag != tag) return fallback;
  _input_frameInfo record = pending_.front().record;
  pending_.pop_front();
  return record;
}

bool VideoDecoder::finishPicture(const _input_frameInfo& frame, int pictureLength, _decode_frameInfo* out) {
  BITMAPINFOHEADER codecFormat;
  codec_->getOutputFormat(&codecFormat);
  copyHeader(frame, out);
  // The codec's size replaces the one from the record, since the decoded picture decides how large
  // the output is.
  out->width = static_cast<std::uint32_t>(codecFormat.biWidth);
  out->height = static_cast<std::uint32_t>(codecFormat.biHeight);
  std::lock_guard guard(formatMutex_);
  // The picture is already in out->data, so only its format and length remain to be set.
  if (rendererTakesYuy2_) {
    outputFormat_ = codecFormat;
    out->dataLength = static_cast<std::uint32_t>(pictureLength);
    return true;
  }
  // Three bytes a pixel with no padding between rows.
  const std::size_t rgbSize = static_cast<std::size_t>(codecFormat.biWidth) * codecFormat.biHeight * 3;
  out->data.resize(rgbSize);
  codec_->convertToRgb24(yuy2_.data(), codecFormat.biWidth, codecFormat.biHeight, out->data.data());
  outputFormat_ = codecFormat;
  outputFormat_.biCompression = 0;
  outputFormat_.biBitCount = kRgb24BitCount;
  outputFormat_.biSizeImage = static_cast<std::uint32_t>(rgbSize);
  out->dataLength = static_cast<std::uint32_t>(rgbSize);
  return true;
}

void VideoDecoder::setInputFormat(const BITMAPINFOHEADER& format) {
  std::lock_guard guard(formatMutex_);
  inputFormat_ = format;
}

BITMAPINFOHEADER VideoDecoder::getInputFormat() const {
  std::lock_guard guard(formatMutex_);
  return inputFormat_;
}

BITMAPINFOHEADER VideoDecoder::getOutputFormat() const {
  std::lock_guard guard(formatMutex_);
  return outputFormat_;
}

void VideoDecoder::setRendererTakesYuy2(bool takes) {
  std::lock_guard guard(formatMutex_);
  rendererTakesYuy2_ = takes;
}

void VideoDecoder::setDecodeThreads(int threads) { decodeThreads_ = std::max(threads, 0); }
