#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

// What decodes and draws the frames of one playback port. The playback layer knows no decoder
// or window system, so the program hands it a factory of engines (MEDIA_PLAY_SetEngineFactory);
// without one a port takes frames and shows nothing.
class MediaPlayEngine {
 public:
  struct Picture {
    const std::uint8_t* data = nullptr;  // packed YUY2, width x height
    std::size_t length = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint64_t fileTime = 0;  // of the frame the picture came from
  };
  struct VideoFrame {
    std::uint32_t fourCc = 0;
    const std::uint8_t* data = nullptr;  // the caller's; valid for the call
    std::size_t length = 0;
    std::uint32_t width = 0;  // 0 when unknown
    std::uint32_t height = 0;
    bool keyFrame = false;
    std::uint64_t fileTime = 0;
  };
  // Called on the engine's own thread, once per decoded picture, after it was drawn.
  using PictureHandler = std::function<void(const Picture&)>;
  // What ends a stream on the engine's side.
  enum Event : int {
    kEventPictureTooLarge = 1,  // the stream's pictures are larger than the decoder takes
  };
  // Called on the engine's own thread.
  using EventHandler = std::function<void(Event event)>;

  virtual ~MediaPlayEngine() = default;

  // Before the first frame. Any thread.
  virtual void setPictureHandler(PictureHandler handler) = 0;
  // Before the first frame. Any thread.
  virtual void setEventHandler(EventHandler /*handler*/) {}
  // The native window to draw into; 0: none. Any thread.
  virtual void setWindow(std::uintptr_t window) = 0;
  // Takes a copy of the frame; false when it is refused (queue full, waiting for a key frame).
  // Called on the feeding thread.
  virtual bool inputVideo(const VideoFrame& frame) = 0;
  // Draws the last picture again. Any thread.
  virtual void refresh() {}
  // Ends decoding and drops what is queued; no handler call follows its return. Any thread but
  // the engine's own.
  virtual void stop() = 0;
};

using MediaPlayEngineFactory = std::function<std::unique_ptr<MediaPlayEngine>()>;
