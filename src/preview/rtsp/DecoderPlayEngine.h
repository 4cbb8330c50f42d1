#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

#include "platform/mediaplay/MediaPlayEngine.h"
#include "preview/player/VideoDecoder.h"

// The playback library's engine over the player's decoder: frames are queued on the feeding
// thread and decoded to YUY2 on the engine's own thread, which hands each picture to the window
// presenter (the view that registered the window) and then to the port.
class DecoderPlayEngine : public MediaPlayEngine {
 public:
  // Draws a picture into a native window; called on the engine's thread.
  using Presenter = std::function<void(std::uintptr_t window, const Picture& picture)>;

  // Slice threads of the decoder: they share each picture, so a 2160p stream keeps up without a
  // frame of delay per thread.
  static constexpr int kDecodeThreads = 4;

  DecoderPlayEngine();
  ~DecoderPlayEngine() override;

  // The presenter of every engine made afterwards (at first: the preview view registered for
  // the window); an empty one draws nothing. Any thread.
  static void setPresenter(Presenter presenter);
  // A factory for MEDIA_PLAY_SetEngineFactory.
  static MediaPlayEngineFactory factory();

  void setPictureHandler(PictureHandler handler) override;
  void setEventHandler(EventHandler handler) override;
  void setWindow(std::uintptr_t window) override;
  bool inputVideo(const VideoFrame& frame) override;
  void stop() override;

 private:
  void decodeLoop();
  void showPicture(const _decode_frameInfo& picture);
  bool isStopping();
  // Ends a stream the decoder cannot take and tells the port so. Engine's thread.
  void refuseStream();

  VideoDecoder decoder_;
  Presenter presenter_;
  std::mutex mutex_;
  std::condition_variable wake_;
  PictureHandler handler_;
  EventHandler eventHandler_;
  bool refused_ = false;  // the stream was refused: no frame is taken any more
  std::uintptr_t window_ = 0;
  std::uintptr_t shownWindow_ = 0;  // the window given a picture last; cleared when the engine stops
  std::uint32_t fourCc_ = 0;
  std::uint64_t pendingFrames_ = 0;
  bool stopping_ = false;
  std::thread thread_;
};
