#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "preview/player/DecoderRecords.h"
#include "preview/render/RenderRecords.h"
#include "preview/render/VideoChannelRender.h"

class VideoLayout;

// The base of the renderers: the list of channel renderers, the layout that places them, the
// window and rectangle, the channel count and the two overlay callbacks. The base renders
// nothing itself. Threads: the decode thread sets formats and queues pictures, the render thread
// runs render, the player's caller the rest; the channel list has its own lock, and window,
// rectangle and device changes take the render lock.
class VideoRender {
 public:
  VideoRender();
  virtual ~VideoRender();
  VideoRender(const VideoRender&) = delete;
  VideoRender& operator=(const VideoRender&) = delete;

  // Base: false.
  virtual bool create();
  // Releases every channel and empties the list.
  virtual void release();
  // Base: false for every FourCC.
  virtual bool takesFormat(std::uint32_t fourCc);
  // Stores the window and rectangle; true.
  virtual bool init(std::uintptr_t window, const RECT& rect);
  virtual void resetWindow();
  virtual void getRect(RECT* out);
  virtual int getChannelCount();
  virtual VideoRender& setChannelCount(int count);
  // Base: none.
  virtual std::shared_ptr<VideoChannelRender> makeChannel(int channel);
  virtual std::shared_ptr<VideoChannelRender> findChannel(int channel);
  virtual void setGuideAll(bool guide);
  virtual void setGuide(int channel, bool guide);
  // A channel in the list takes the format; otherwise one is made, placed and listed. False when
  // none can be made or the format is refused. Called on the decode thread.
  virtual bool setChannelFormat(int channel, const BITMAPINFOHEADER* format);
  virtual void removeChannel(int channel);
  virtual bool getDisplayRect(int channel, RECT* out);
  // The channel queues a copy; true. Called on the decode thread.
  virtual bool inputFrame(int channel, const _decode_frameInfo* frame);
  virtual void clearChannels();
  // Base: every channel renders its next picture. Called on the render thread.
  virtual void render();

  void setDrawCallback(DrawCallback callback);
  void setDrawCallback2(ChannelDrawCallback callback);
  // Stored and given to every channel.
  void setFrameLimit(std::size_t limit);
  // Pictures a channel queue dropped because the render thread fell behind.
  std::uint64_t droppedFrames() const { return dropped_; }

 protected:
  std::vector<std::shared_ptr<VideoChannelRender>> channelsSnapshot();
  // Wakes a render thread that waits for a picture (see waitForPicture).
  void notifyPicture();

 public:
  // Waits up to timeoutMs for a picture queued since the last call; true when one came. Called
  // on the render thread.
  bool waitForPicture(int timeoutMs);

 protected:
  std::mutex lock_;  // window, rectangle and callbacks
  std::uintptr_t window_ = 0;
  RECT rect_{};
  std::atomic<std::size_t> frameLimit_{VideoChannelRender::kDefaultFrameLimit};
  DrawCallback drawCallback_;
  ChannelDrawCallback drawCallback2_;
  std::atomic<int> channelCount_{1};
  std::mutex channelsMutex_;
  std::vector<std::shared_ptr<VideoChannelRender>> channels_;
  std::shared_ptr<VideoLayout> layout_;
  // Held by device changes and the render step.
  std::recursive_mutex renderLock_;
  std::atomic<std::uint64_t> dropped_{0};

 private:
  std::mutex pictureMutex_;
  std::condition_variable pictureArrived_;
  bool pictureWaiting_ = false;
};
