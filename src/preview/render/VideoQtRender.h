#pragma once

#include <QImage>
#include <array>
#include <cstdint>
#include <memory>

#include "preview/render/VideoRender.h"

// The renderer of the live preview: every render step that has a new picture (or a new window
// or rectangle) composes the channels into a picture of the rectangle's size with QPainter,
// draws the overlay callbacks over it and hands it to the window's present target
// (VideoWindowRegistry). Threads as the base.
class VideoQtRender : public VideoRender {
 public:
  VideoQtRender();
  ~VideoQtRender() override;

  // Makes the compose state; it needs no window, so it never waits for one.
  bool create() override;
  void release() override;
  // True for every FourCC: the channels refuse what they cannot show.
  bool takesFormat(std::uint32_t fourCc) override;
  // Also creates the compose state when there is none.
  bool init(std::uintptr_t window, const RECT& rect) override;
  void resetWindow() override;
  std::shared_ptr<VideoChannelRender> makeChannel(int channel) override;
  // Called on the render thread.
  void render() override;

  bool created() const { return created_; }
  std::uint64_t presentedFrames() const { return presented_; }

 private:
  static constexpr std::size_t kComposeBuffers = 3;

  bool created_ = false;
  bool dirty_ = true;  // the window or rectangle changed since the last present
  // Composed pictures in turn, so the one the view still shows is seldom written.
  std::array<QImage, kComposeBuffers> composed_;
  std::size_t nextBuffer_ = 0;
  std::atomic<std::uint64_t> presented_{0};
  std::uint64_t clearedAt_ = 0;  // presented_ when the window was last cleared; under the render lock
};
