/*
 * Runs real encoder and payloader output through the receive path: GstRtpClip makes the packets,
 * RtspStreamDemux unwraps them, CRtpStreamParser rebuilds the units, and the pictures decoded from
 * them are counted twice, by a handler and by an observer. Packets are fed at the decoder's pace,
 * and the statistics are read once the parser has gone idle.
 */
#include <gtest/gtest.h>

#include <atomic>

#include "GstRtpClip.h"
#include "RtpTestPackets.h"
#include "TestSupport.h"
#include "platform/mediaplay/MediaPlay.h"
#include "preview/rtsp/CRtpStreamParser.h"
#include "preview/rtsp/DecoderPlayEngine.h"
#include "preview/rtsp/RtspStreamDemux.h"

namespace {

constexpr int kFrames = 30;
// At this size a YUY2 picture has 320 * 240 * 2 = 153600 bytes, the length both the handler and
// the observer check.
constexpr int kWidth = 320;
constexpr int kHeight = 240;

struct PacketizerRow {
  const char* name;
  std::string pipeline;
  CRtpStreamParser::VideoCodec codec;
  std::vector<std::string> spropFields;  // caps fields whose parameter sets the session would announce
  std::uint32_t fourCc;
};

std::string source() {
  return "videotestsrc num-buffers=" + std::to_string(kFrames) +
         " pattern=ball ! video/x-raw,format=I420,width=" + std::to_string(kWidth) +
         ",height=" + std::to_string(kHeight) + ",framerate=30/1";
}

// The small mtu of 700 makes larger coded units span several packets. A config-interval of -1
// repeats the parameter sets in the stream with the key pictures, while 0 leaves them out, so the
// second row depends on the sets taken from the caps.
std::vector<PacketizerRow> rows() {
  return {
      {"H264InBandStapA",
       source() + " ! x264enc tune=zerolatency key-int-max=10 ! rtph264pay mtu=700 config-interval=-1 "
                  "aggregate-mode=zero-latency",
       CRtpStreamParser::VideoCodec::kH264,
       {},
       ShflFraming::kFourCcH264},
      {"H264ParameterSetsOnlyInSdp",
       source() + " ! x264enc tune=zerolatency key-int-max=10 ! rtph264pay mtu=700 config-interval=0",
       CRtpStreamParser::VideoCodec::kH264,
       {"sprop-parameter-sets"},
       ShflFraming::kFourCcH264},
      {"H265",
       source() + " ! x265enc tune=zerolatency key-int-max=10 ! rtph265pay mtu=700 config-interval=-1",
       CRtpStreamParser::VideoCodec::kH265,
       {"sprop-vps", "sprop-sps", "sprop-pps"},
       ShflFraming::kFourCcHevc},
      {"Jpeg",
       source() + " ! jpegenc quality=60 ! rtpjpegpay mtu=700",
       CRtpStreamParser::VideoCodec::kJpeg,
       {},
       ShflFraming::kFourCcMjpeg},
  };
}

class RealPacketizer : public ::testing::TestWithParam<PacketizerRow> {};

TEST_P(RealPacketizer, PacketsBecomeDecodedPictures) {
  const PacketizerRow& row = GetParam();
  GstRtpClip clip;
  std::string error;
  const auto packets = clip.make(row.pipeline, &error);
  ASSERT_FALSE(packets.empty()) << error;

  CRtpStreamParser::VideoTrack track;
  track.codec = row.codec;
  track.channel = 0;
  // The caps take the place of a session description. A field absent from the log gives an empty
  // list and fails here, by name, instead of later as a stream that will not decode.
  for (const std::string& field : row.spropFields) {
    const auto sets = GstRtpClip::decodeParameterSets(clip.capsField(field));
    ASSERT_FALSE(sets.empty()) << field;
    track.parameterSets.insert(track.parameterSets.end(), sets.begin(), sets.end());
  }

  MEDIA_PLAY_SetEngineFactory(DecoderPlayEngine::factory());
  // The counts and the observer are declared outside the block below, so they outlive the parser
  // that reports to them. They are atomic because the test polls while pictures are being counted.
  std::atomic<int> pictures{0};
  std::atomic<int> wrongSize{0};
  // An observer of the decoded frames sees each picture as the handler does.
  struct FrameCounter : CObserver<CDecodeFrameData*> {
    void Update(CDecodeFrameData* frame, CObservable<CDecodeFrameData*>*) override {
      if (frame->pictureType_ == CDecodeFrameData::kPictureDecoded &&
          frame->width_ == static_cast<std::uint32_t>(kWidth) &&
          frame->height_ == static_cast<std::uint32_t>(kHeight) &&
          frame->GetLength() == static_cast<std::uint32_t>(kWidth * kHeight * 2))
        ++frames;
    }
    std::atomic<int> frames{0};
  } counter;
  {
    CRtpStreamParser parser;
    ASSERT_TRUE(parser.player().OpenPort(0));
    parser.player().CSyncObservable<CDecodeFrameData*>::Attach(&counter);
    parser.player().setPictureHandler([&](const MEDIA_PLAY_PICTURE& picture, const MEDIA_PLAY_FRAME_INFO&) {
      if (picture.width != kWidth || picture.height != kHeight ||
          picture.length != static_cast<std::int32_t>(kWidth * kHeight * 2))
        ++wrongSize;
      ++pictures;
    });
    parser.Start();
    // As a session does: the tracks are known once the description came, after the start.
    parser.setVideoTrack(track);
    // Declared after the parser it captures by reference, so it is destroyed first. It needs no
    // reply handler, as only interleaved packets are fed.
    RtspStreamDemux demux([&](std::uint8_t channel, const std::uint8_t* data,
                              std::size_t length) { parser.InputPacket(channel, data, length); },
                          nullptr);
    int unitsEnded = 0;
    for (const auto& packet : packets) {
      const auto framed = interleave(0, packet.bytes);
      demux.feed(framed.data(), framed.size());
      // At a picture's end, the decoder is given the time to take it, as between the pictures of
      // a camera, so that its short queue is not overrun however slow the build.
      if (packet.bytes.size() > 1 && (packet.bytes[1] & 0x80)) {
        // The top bit of the second RTP byte is the marker, set on a picture's last packet. Up to
        // two pictures may be outstanding: after the first two ends the wait passes at once, after
        // the third it asks for one picture. A timeout does not fail the test here; the counts
        // below decide.
        const int ended = ++unitsEnded;
        testsupport::waitFor([&] { return pictures.load() >= ended - 2; }, std::chrono::seconds(5));
      }
    }
    // InputPacket() only queues, so the statistics are final once the queue has been worked off.
    ASSERT_TRUE(parser.waitIdle(20000));
    const CRtpStreamParser::Stats stats = parser.stats();
    EXPECT_EQ(stats.videoUnits, static_cast<std::uint64_t>(kFrames));
    EXPECT_EQ(stats.droppedUnits, 0u);
    EXPECT_EQ(stats.badPackets, 0u);
    MEDIA_PLAY_STATS port{};
    ASSERT_EQ(MEDIA_PLAY_GetStats(parser.player().port(), &port), kMediaPlayOk);
    EXPECT_EQ(port.lastFourCc, row.fourCc);
    EXPECT_EQ(port.refusedFrames, 0u);
    // The units must be exactly 30, but one picture fewer is accepted, here and in the observer's
    // count.
    EXPECT_TRUE(testsupport::waitFor([&] { return pictures.load() >= kFrames - 1; }, std::chrono::seconds(20)))
        << pictures.load() << " pictures";
    parser.Stop();
    EXPECT_GE(counter.frames.load(), kFrames - 1);
  }
  // The parser is destroyed by now, so no port of this test is left when the factory is taken
  // back.
  MEDIA_PLAY_SetEngineFactory(nullptr);
  EXPECT_EQ(wrongSize.load(), 0);
}

INSTANTIATE_TEST_SUITE_P(Payloaders, RealPacketizer, ::testing::ValuesIn(rows()),
                         [](const auto& row) { return std::string(row.param.name); });

}  // namespace
