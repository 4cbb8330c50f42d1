#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

#include "preview/player/CDecodeBase.h"
#include "preview/player/DecoderRecords.h"
#include "preview/player/VideoFrameQueue.h"

// The per-channel decoder of the player: a bounded queue of compressed frames and one codec,
// chosen by the decode type each video frame carries. Frames are queued on the device's receive
// thread and decoded on the player's decode thread; both may run at once.
class VideoDecoder {
 public:
  static constexpr std::size_t kQueueLimit = VideoFrameQueue::kDefaultLimit;
  // libavcodec slice threads per decoder: they share one picture, so none adds delay.
  static constexpr int kDefaultDecodeThreads = 4;

  VideoDecoder();
  virtual ~VideoDecoder();
  VideoDecoder(const VideoDecoder&) = delete;
  VideoDecoder& operator=(const VideoDecoder&) = delete;

  // Makes the codec of the type (2 MJPEG, 3 H.265, else H.264) unless it is the current one.
  // Called on the decode thread.
  virtual bool open(std::uint32_t decodeType);
  // Called on the decode thread.
  virtual void close();
  // Queues a copy of the frame. False for audio and unknown kinds, and for a video frame that
  // must wait for a key frame. Called on the device's receive thread.
  virtual bool inputFrame(const _input_frameInfo* frame);
  // Decodes the oldest queued frame, or with none queued takes the picture the codec is still
  // finishing; false when that gave no picture. With frames waiting, a picture may come out one
  // call later, so a caller keeps calling while hasPendingWork. Called on the decode thread.
  virtual bool decodeNext(_decode_frameInfo* out);
  // Drops every queued frame. Any thread.
  virtual VideoDecoder& clear();
  // Decodes one frame (or passes it through); false when it gives nothing. Called on the decode
  // thread.
  virtual bool decodeFrame(const _input_frameInfo* frame, _decode_frameInfo* out);
  // A picture the codec still holds once the stream has ended; false when none is left.
  // Called on the decode thread.
  bool drain(_decode_frameInfo* out);

  void setInputFormat(const BITMAPINFOHEADER& format);
  BITMAPINFOHEADER getInputFormat() const;
  BITMAPINFOHEADER getOutputFormat() const;
  // Set by the player before frames flow; without YUY2 the pictures come as bottom-up RGB24.
  void setRendererTakesYuy2(bool takes);
  void setQueueLimit(std::size_t limit) { queue_.setLimit(limit); }
  // Takes effect at the next codec made. Called before frames flow.
  void setDecodeThreads(int threads);
  std::size_t queuedFrames() const { return queue_.size(); }
  // The stream claimed a picture beyond PictureLimits: nothing of it is decoded any more, until
  // another codec is made. Called on the decode thread.
  bool pictureTooLarge() const;
  // Frames queued, or a picture the codec is still finishing: decodeNext has work. Called on the
  // decode thread.
  bool hasPendingWork() const;

 private:
  bool decodeQueued(const _input_frameInfo* frame, _decode_frameInfo* out, bool moreWaiting);
  bool takePending(_decode_frameInfo* out);
  bool finishPicture(const _input_frameInfo& frame, int pictureLength, _decode_frameInfo* out);
  void rememberRecord(const _input_frameInfo& frame);
  // The record of the frame whose picture the codec gave last; the given one when unknown.
  _input_frameInfo recordOfPicture(const _input_frameInfo& fallback);

  // Records of the frames inside the codec, by tag, oldest first.
  struct PendingRecord {
    std::int64_t tag;
    _input_frameInfo record;
  };
  static constexpr std::size_t kPendingLimit = 64;

  VideoFrameQueue queue_;
  std::uint32_t decodeType_ = kDecodeTypeNone;
  std::shared_ptr<CDecodeBase> codec_;
  int decodeParameter_ = 0;
  mutable std::mutex formatMutex_;
  BITMAPINFOHEADER inputFormat_{};
  BITMAPINFOHEADER outputFormat_{};
  bool rendererTakesYuy2_ = false;
  bool keyFrameSeen_ = false;
  int decodeThreads_ = kDefaultDecodeThreads;
  std::vector<std::uint8_t> yuy2_;
  std::deque<PendingRecord> pending_;
  std::int64_t nextTag_ = 0;  // the codec's picture when the renderer takes RGB24
};
