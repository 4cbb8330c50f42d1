#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "preview/rtsp/CVideoPlayProc.h"
#include "preview/rtsp/RtpVideoDepacketizer.h"

// The RTP side of a live view: the interleaved packets of the RTSP connection are queued on the
// receive thread and turned into access units and audio frames on a packet thread of its own,
// which hands them to the playback wrapper. The queue is the only state the two threads share.
class CRtpStreamParser {
 public:
  // The bytes of the packets waiting for the packet thread: a packet that would take the queue
  // past them is dropped, so a stalled packet thread holds no more than this whatever the packet
  // sizes. 16 MiB is some seconds of a 2160p stream.
  static constexpr std::size_t kDefaultMaxQueuedBytes = 16u << 20;
  // The blocks of handled packets kept for reuse, in bytes.
  static constexpr std::size_t kMaxSpareBytes = 1u << 20;
  // The largest G.711 payload passed on; longer audio packets are dropped.
  static constexpr std::size_t kMaxAudioPayload = 4096;
  static constexpr std::uint8_t kNoChannel = 0xFF;

  enum class VideoCodec { kH264, kH265, kJpeg };
  struct VideoTrack {
    VideoCodec codec = VideoCodec::kH264;
    std::uint8_t channel = 0;
    std::vector<std::vector<std::uint8_t>> parameterSets;  // NAL units of the session description
  };
  struct AudioTrack {
    int codec = CVideoPlayProc::kAudioAlaw;
    int sampleRate = 8000;
    std::uint8_t channel = 2;
  };
  struct Stats {
    std::uint64_t packets = 0;
    std::uint64_t droppedPackets = 0;  // queue overflow
    std::uint64_t badPackets = 0;      // not RTP, or on no track
    std::uint64_t videoUnits = 0;
    std::uint64_t droppedUnits = 0;
    std::uint64_t audioFrames = 0;
  };
  // Called on the packet thread with each access unit, after the playback wrapper took it.
  using UnitObserver = std::function<void(const RtpVideoDepacketizer::AccessUnit& unit)>;

  CRtpStreamParser();
  ~CRtpStreamParser();
  CRtpStreamParser(const CRtpStreamParser&) = delete;
  CRtpStreamParser& operator=(const CRtpStreamParser&) = delete;

  CVideoPlayProc& player() { return player_; }

  // A new session: clears every state, opens the media stream and starts the packet thread.
  // Any thread but the packet thread.
  void Start();
  // Ends the packet thread (waiting for it: it never blocks on anything but the queue), then
  // stops the media stream. Any thread but the packet thread.
  void Stop();
  // The tracks the session set up; before packets flow. Any thread.
  void setVideoTrack(const VideoTrack& track);
  void setAudioTrack(const AudioTrack& track);
  // One whole interleaved packet. Called on the receive thread.
  void InputPacket(std::uint8_t channel, const std::uint8_t* data, std::size_t length);
  // Any thread.
  Stats stats() const;
  // The setting of the bytes queued between receive and parse. Any thread.
  void setMaxQueuedBytes(std::size_t bytes);
  std::size_t queuedBytes() const;
  void setUnitObserver(UnitObserver observer);
  // Waits until the queue is empty and its last packet was handled; false after timeoutMs.
  // For tests and measurements.
  bool waitIdle(int timeoutMs);

 private:
  struct QueuedPacket {
    std::uint8_t channel;
    std::vector<std::uint8_t> bytes;
  };

  void packetLoop();
  void parsePacket(std::uint8_t channel, const std::vector<std::uint8_t>& bytes);
  void onUnit(const RtpVideoDepacketizer::AccessUnit& unit);
  std::unique_ptr<RtpVideoDepacketizer> makeDepacketizer(const VideoTrack& track);

  // First member: the wrapper outlives the packet thread that feeds it.
  CVideoPlayProc player_;

  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable idle_;
  std::deque<QueuedPacket> queue_;
  std::vector<std::vector<std::uint8_t>> spare_;  // blocks of handled packets, for reuse
  std::size_t queuedBytes_ = 0;
  std::size_t spareBytes_ = 0;
  std::size_t maxQueuedBytes_ = kDefaultMaxQueuedBytes;
  bool running_ = false;
  bool busy_ = false;
  Stats stats_;
  VideoTrack videoTrack_;
  AudioTrack audioTrack_;
  bool haveVideo_ = false;
  bool haveAudio_ = false;
  bool tracksChanged_ = false;
  UnitObserver unitObserver_;
  std::thread thread_;

  // Packet thread only.
  std::unique_ptr<RtpVideoDepacketizer> depacketizer_;
  std::uint8_t videoChannel_ = kNoChannel;
  std::uint8_t audioChannel_ = kNoChannel;
  std::uint32_t shownWidth_ = 0;
  std::uint32_t shownHeight_ = 0;
  std::vector<std::uint8_t> audio_;
};
