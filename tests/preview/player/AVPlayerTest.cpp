#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "player/ClipMaker.h"
#include "preview/player/AVPlayer.h"
#include "preview/player/VideoDecoder.h"
#include "preview/render/VideoPresentTarget.h"
#include "preview/render/VideoRender.h"
#include "preview/render/VideoWindowRegistry.h"

namespace {

constexpr std::uintptr_t kWindow = 0x7001;
constexpr RECT kRect{0, 0, 120, 80};
constexpr auto kPictureWait = std::chrono::seconds(20);

class CountingTarget : public VideoPresentTarget {
 public:
  // Counts composed decoded pictures; the black picture of a new window carries none.
  void presentFrame(const QImage& picture, const PresentInfo& info) override {
    if (info.queuedAtNs == 0) return;
    std::lock_guard guard(mutex_);
    ++presented_;
    lastSize_ = picture.size();
    changed_.notify_all();
  }
  // Bounded: false when fewer than count pictures came in time.
  bool waitFor(int count) {
    std::unique_lock guard(mutex_);
    return changed_.wait_for(guard, kPictureWait, [&] { return presented_ >= count; });
  }
  int presented() {
    std::lock_guard guard(mutex_);
    return presented_;
  }
  QSize lastSize() {
    std::lock_guard guard(mutex_);
    return lastSize_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  int presented_ = 0;
  QSize lastSize_;
};

PlayerFrameInfo playerRecord(const ClipMaker::Frame& frame, std::uint32_t mediaKind, int width, int height) {
  PlayerFrameInfo info;
  info.mediaKind = mediaKind;
  info.keyFrame = frame.keyFrame ? 1 : 0;
  info.decodeType = 1;
  info.width = static_cast<std::uint32_t>(width);
  info.height = static_cast<std::uint32_t>(height);
  info.data = frame.data.data();
  info.dataLength = static_cast<std::uint32_t>(frame.data.size());
  return info;
}

class AVPlayerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    VideoWindowRegistry::attach(kWindow, &target_);
    std::string error;
    const std::string file = maker_.makeStream("player", 1, "testsrc", 96, 64, 30, 10, &error);
    ASSERT_FALSE(file.empty()) << error;
    frames_ = ClipMaker::splitStream(file, 1);
    ASSERT_EQ(frames_.size(), 30u);
  }
  void TearDown() override { VideoWindowRegistry::detach(kWindow, &target_); }

  ClipMaker maker_;
  CountingTarget target_;
  std::vector<ClipMaker::Frame> frames_;
};

// Frames from the receive thread come out as pictures composed at the window's size; the first
// video frame opens its decoder with the default 16-bit format of its size, and audio never
// reaches the decoder.
TEST_F(AVPlayerTest, PresentsTheDecodedPictures) {
  AVPlayer player;
  player.init(kWindow, kRect);
  player.setChannelCount(1);
  int keyCallbacks = 0;
  player.setFrameCallback([&](int channel, int width, int height, const std::uint8_t* data, std::uint32_t length) {
    EXPECT_EQ(channel, 0);
    EXPECT_EQ(width, 96);
    EXPECT_EQ(height, 64);
    EXPECT_NE(data, nullptr);
    EXPECT_EQ(length, 96u * 64u * 2u);
    ++keyCallbacks;
  });
  player.start();
  const PlayerFrameInfo audio = playerRecord(frames_[0], 1, 0, 0);
  EXPECT_FALSE(player.inputFrame(&audio, -1));
  for (const auto& frame : frames_) {
    const PlayerFrameInfo info = playerRecord(frame, 0, 96, 64);
    EXPECT_TRUE(player.inputFrame(&info, -1));
  }
  BITMAPINFOHEADER input;
  ASSERT_TRUE(player.getInputFormat(0, &input));
  EXPECT_EQ(input.biWidth, 96);
  EXPECT_EQ(input.biHeight, 64);
  EXPECT_EQ(input.biBitCount, 16);
  EXPECT_EQ(input.biPlanes, 1);

  ASSERT_TRUE(target_.waitFor(1));
  // The decode thread named the codec when it opened it.
  ASSERT_TRUE(player.getInputFormat(0, &input));
  EXPECT_EQ(input.biCompression, kFourCcH264);
  EXPECT_EQ(target_.lastSize(), QSize(120, 80));
  RECT output;
  EXPECT_TRUE(player.getOutputSize(0, &output));
  EXPECT_EQ(output, (RECT{0, 0, 96, 64}));
  RECT display;
  EXPECT_TRUE(player.getDisplayRect(0, &display));
  EXPECT_EQ(display, kRect);
  player.stop();
  EXPECT_GE(keyCallbacks, 1);
  EXPECT_LE(keyCallbacks, 3);
  EXPECT_FALSE(player.running());
}

// A channel never used gets its decoder on the first question and has no format yet.
TEST_F(AVPlayerTest, AnswersForAChannelNeverUsed) {
  AVPlayer player;
  BITMAPINFOHEADER format;
  EXPECT_FALSE(player.getInputFormat(3, &format));
  RECT size;
  EXPECT_FALSE(player.getOutputSize(3, &size));
  EXPECT_NE(player.getDecoder(3), nullptr);
  RECT display;
  EXPECT_FALSE(player.getDisplayRect(3, &display));
  player.stop();  // never started: only clears
}

// Start and stop, again and again, while the receive thread keeps feeding frames: no fault, no
// hang, and the player shows pictures again after every start.
TEST_F(AVPlayerTest, StartsAndStopsWhileFramesArrive) {
  AVPlayer player;
  player.setDecodeThreads(2);
  player.init(kWindow, kRect);
  std::atomic<bool> feeding{true};
  std::thread receiver([&] {
    std::size_t i = 0;
    while (feeding) {
      const PlayerFrameInfo info = playerRecord(frames_[i % frames_.size()], 0, 96, 64);
      player.inputFrame(&info, -1);
      ++i;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  });
  for (int round = 0; round < 8; ++round) {
    const int before = target_.presented();
    player.stop().setChannelCount(1).start();
    EXPECT_TRUE(target_.waitFor(before + 1)) << "round " << round;
    if (round % 2 == 0) player.stop();
  }
  feeding = false;
  receiver.join();
  player.stop();
  EXPECT_FALSE(player.running());
}

}  // namespace
