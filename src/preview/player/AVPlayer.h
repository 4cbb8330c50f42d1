#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>

#include "preview/player/DecoderRecords.h"
#include "preview/player/PlayerFrameInfo.h"
#include "preview/render/RenderRecords.h"

class VideoDecoder;
class VideoRender;
namespace zyr {
class Thread;
}

// The live player of the framed-protocol preview: frames arrive on the device's receive thread
// (inputFrame), a decode thread turns them into pictures with one VideoDecoder per channel and
// hands them to the renderer, and a render thread composes and presents them. The decode thread
// sleeps only while no decoder has work, and the render thread wakes for each new picture (at
// the latest every render period). Unless said otherwise an operation runs on the caller's
// thread (the session manager, which serialises start and stop).
class AVPlayer {
 public:
  using FrameCallback =
      std::function<void(int channel, int width, int height, const std::uint8_t* data, std::uint32_t length)>;
  // The longest the render thread waits for a picture before it renders again.
  static constexpr int kRenderPeriodMs = 10;
  // The longest the decode thread sleeps while no decoder has work; a queued frame wakes it.
  static constexpr int kIdleWaitMs = 10;

  // renderer: null makes the Qt renderer.
  explicit AVPlayer(std::shared_ptr<VideoRender> renderer = nullptr);
  virtual ~AVPlayer();
  AVPlayer(const AVPlayer&) = delete;
  AVPlayer& operator=(const AVPlayer&) = delete;

  virtual AVPlayer& setQueueLimit(int count);
  virtual AVPlayer& setChannelCount(int count);
  virtual AVPlayer& setDrawCallback(DrawCallback callback);
  virtual AVPlayer& setDrawCallback2(ChannelDrawCallback callback);
  virtual AVPlayer& setFrameCallback(FrameCallback callback);
  virtual bool init(std::uintptr_t window, const RECT& rect);
  virtual void resetWindow();
  virtual AVPlayer& start();
  // Joins both threads, then releases the renderer's channels and every decoder.
  virtual AVPlayer& stop();
  virtual AVPlayer& noOperation();
  virtual AVPlayer& setAllChannelsFlag(bool flag);
  virtual AVPlayer& setChannelFlag(int channel, bool flag);
  virtual void openDecoder(int channel, const BITMAPINFOHEADER* format);
  // False, leaving out untouched, without a decoder; else true when width and height are set.
  virtual bool getInputFormat(int channel, BITMAPINFOHEADER* out);
  virtual bool getOutputSize(int channel, RECT* out);
  virtual bool getDisplayRect(int channel, RECT* out);
  // Queues a copy of a video frame for its channel; audio is refused. Called on the device's
  // receive thread.
  virtual bool inputFrame(const PlayerFrameInfo* frame, int length);
  // Called on the device's receive thread.
  virtual bool feedDecoder(int channel, const _input_frameInfo* frame);
  // Made on first use. Any thread.
  virtual std::shared_ptr<VideoDecoder> getDecoder(int channel);

  // libavcodec threads of each decoder made from now on.
  AVPlayer& setDecodeThreads(int threads);
  std::shared_ptr<VideoRender> renderer() const { return renderer_; }
  bool running() const { return running_; }

 private:
  void decodeThread();
  void renderThread();
  std::shared_ptr<VideoDecoder> findDecoder(int channel);

  std::uintptr_t window_ = 0;
  RECT rect_{};
  std::atomic<int> channelCount_{1};
  std::shared_ptr<VideoRender> renderer_;
  std::mutex callbackMutex_;
  FrameCallback frameCallback_;
  std::mutex decoderLock_;
  std::map<std::uint32_t, std::shared_ptr<VideoDecoder>> decoders_;
  std::atomic<int> decodeThreads_;
  std::shared_ptr<zyr::Thread> decodeThread_;
  std::shared_ptr<zyr::Thread> renderThread_;
  std::atomic<bool> stop_{false};
  std::atomic<bool> running_{false};
  // Wakes an idle decode thread when a frame is queued or the player stops.
  std::mutex workMutex_;
  std::condition_variable workArrived_;
  bool workWaiting_ = false;
};
