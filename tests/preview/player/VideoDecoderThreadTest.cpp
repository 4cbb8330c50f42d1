/*
 * Pushes 40 encoded frames into one decoder from a second thread while the test thread pulls
 * pictures, then joins, drains the rest and checks the picture count.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "player/ClipMaker.h"
#include "preview/player/VideoDecoder.h"

namespace {

constexpr auto kDecodeLimit = std::chrono::seconds(30);

// The receive thread queues frames while the decode thread takes them; every picture that comes
// out is whole, whatever the queue dropped on the way.
TEST(VideoDecoderThreadTest, QueuesAndDecodesOnTwoThreads) {
  ClipMaker maker;
  std::string error;
  const std::string file = maker.makeStream("threads", 1, "testsrc", 96, 64, 40, 5, &error);
  ASSERT_FALSE(file.empty()) << error;
  const std::vector<ClipMaker::Frame> frames = ClipMaker::splitStream(file, 1);
  ASSERT_EQ(frames.size(), 40u);

  VideoDecoder decoder;
  decoder.setRendererTakesYuy2(true);
  std::atomic<bool> fed{false};
  std::thread receiver([&] {
    for (std::size_t i = 0; i < frames.size(); ++i) {
      const _input_frameInfo record = ClipMaker::inputRecord(frames[i], 1, i);
      decoder.inputFrame(&record);
      if (i % 4 == 0) std::this_thread::yield();
    }
    fed = true;
  });
  int pictures = 0;
  _decode_frameInfo out;
  const auto deadline = std::chrono::steady_clock::now() + kDecodeLimit;
  while (std::chrono::steady_clock::now() < deadline) {
    // Read before the queue count is checked: once fed is true nothing more is pushed, so an empty
    // queue then really is the end.
    const bool done = fed.load();
    if (decoder.decodeNext(&out)) {
      ++pictures;
      // Non-fatal checks on purpose: an ASSERT would return with receiver still joinable, and
      // destroying it would terminate the process. A 96x64 picture at two bytes per pixel is 12288
      // bytes.
      EXPECT_EQ(out.dataLength, 96u * 64u * 2u);
      EXPECT_EQ(out.data.size(), out.dataLength);
    } else if (done && decoder.queuedFrames() == 0) {
      break;
    }
  }
  receiver.join();
  while (decoder.drain(&out)) ++pictures;
  EXPECT_GT(pictures, 0);
  EXPECT_LE(pictures, 40);
}

}  // namespace
