#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/crypto/Wiped.h"
#include "log/LogRateLimiter.h"
#include "preview/rtsp/CRtpStreamParser.h"
#include "preview/rtsp/CRtspSocketLink.h"
#include "preview/rtsp/RtspDigest.h"
#include "preview/rtsp/RtspStreamDemux.h"

// The live view of one camera over RTSP on one TCP connection with the media interleaved:
// OPTIONS, DESCRIBE (with Digest authentication), one SETUP per track, each after the reply to
// the one before, PLAY, keep-alives while playing, and TEARDOWN. Start and Stop run on the
// caller's thread and block for at most their time-outs; replies are handled on the link's
// receive thread. cancel() may be called on any thread at any time.
class CRtspClient {
 public:
  enum class StartResult {
    kStarted,
    kConnectFailed,     // no TCP connection
    kAuthFailed,        // refused after one retry with credentials
    kRefused,           // a request failed, the reply could not be used, or the peer closed
    kHandshakeTimeout,  // no PLAY reply in time
    kCancelled,
  };
  enum class Request { kOptions, kDescribe, kSetup, kPlay, kTeardown, kKeepAlive, kNone };

  struct Timeouts {
    int connectMs = 1000;
    int handshakeMs = 3000;
    int teardownMs = 500;
  };
  static constexpr std::uint16_t kDefaultPort = 554;
  static constexpr int kDefaultSessionTimeoutSeconds = 60;
  static constexpr const char* kUserAgent = "Ostrane.ZYR";
  // A peer that keeps sending what cannot be a reply gets one line per this interval.
  static constexpr std::chrono::seconds kBadReplyLogInterval{10};

  CRtspClient();
  ~CRtspClient();
  CRtspClient(const CRtspClient&) = delete;
  CRtspClient& operator=(const CRtspClient&) = delete;

  CRtpStreamParser& parser() { return parser_; }

  // Keeps the credentials and the address and opens the playback port on window. No traffic.
  void Connect(const std::string& user, const zyr::SecretText& password, const std::string& host, std::uint16_t port,
               std::uintptr_t window);
  // Connects and runs the handshake for stream (the path "/profile<stream>"). Blocks.
  StartResult Start(int stream);
  // The same, for a caller that took cancelGeneration() before it decided to start: a cancel()
  // since then, however early, makes it return kCancelled without connecting or after the step
  // under way.
  StartResult Start(int stream, std::uint64_t generation);
  // TEARDOWN (waiting up to its time-out), then the depacketizer and the media stream stop.
  int Stop();
  // Closes the connection.
  void Close();
  // Makes a Start under way return at once with kCancelled (and Stop skip its wait), and so
  // every Start given an earlier generation. Any thread.
  void cancel();
  std::uint64_t cancelGeneration() const { return cancelGeneration_.load(); }

  // Talk-back: the next Start with stream 0 opens the "_talk" stream and, once the camera named
  // its G.711 track, starts the capture whose frames go back to the camera. Before Start.
  void setTalk(bool talk);
  bool talk() const;
  // One captured G.711 frame (a 4-byte capture head, then the samples) sent to the camera as
  // interleaved RTP on channel 0. Called on the capture's thread.
  void SendTalkAudio(const std::uint8_t* frame, std::size_t length);
  // The interleaved packet of a captured frame: '$', channel 0, the length, the RTP header
  // (version 2, marker, payload type 8, the sequence, time = sequence x 3600 + the talk start's
  // low 32 bits, that as SSRC too), then the samples. Empty for a frame without samples or too
  // long for one packet.
  static std::vector<std::uint8_t> talkPacket(const std::uint8_t* frame, std::size_t length, std::uint16_t sequence,
                                              std::uint64_t talkStartMicroseconds);
  static constexpr std::size_t kTalkHeadBytes = 4;
  static constexpr std::uint8_t kTalkChannel = 0;

  void setTimeouts(const Timeouts& timeouts);
  // The session's keep-alive period: half its time-out. 0 while no session runs.
  std::chrono::milliseconds keepAlivePeriod() const;
  std::uint64_t keepAlivesSent() const;
  std::string sessionId() const;

 private:
  void onReceive(const std::uint8_t* data, std::size_t length);
  void onReply(const std::string& reply);
  void onClosed();
  void onBadReply(const char* what);
  // A keep-alive or TEARDOWN answered 401: asks once more with the new challenge. False when
  // it was asked once already or the challenge cannot be answered.
  bool retryWithChallengeLocked(std::unique_lock<std::mutex>& lock, const std::string& reply, Request request,
                                bool& retried);
  // Under mutex_: builds and sends the next request of the given kind.
  bool sendLocked(std::unique_lock<std::mutex>& lock, Request request);
  std::string requestTextLocked(Request request, const std::string& uri);
  void finishLocked(StartResult result);
  void handleDescribeLocked(std::unique_lock<std::mutex>& lock, const std::string& reply);
  bool handleSetupLocked(const std::string& reply);
  static void onTalkFrame(const std::uint8_t* frame, int length, void* user);
  void keepAliveLoop();
  void stopKeepAlive();

  // First member: the depacketizer and its playback wrapper outlive the link that feeds them.
  CRtpStreamParser parser_;
  RtspStreamDemux demux_;
  CRtspSocketLink link_;
  std::atomic<bool> cancelled_{false};
  std::atomic<std::uint64_t> cancelGeneration_{0};
  LogRateLimiter badReplyLog_{kBadReplyLogInterval};

  mutable std::mutex mutex_;
  std::condition_variable changed_;
  Timeouts timeouts_;
  int cseq_ = 1;
  Request state_ = Request::kTeardown;
  int awaitedCseq_ = -1;
  Request awaitedRequest_ = Request::kNone;
  bool retriedKeepAlive_ = false;
  bool retriedTeardown_ = false;
  bool retriedAuth_ = false;
  bool handshakeDone_ = false;
  bool teardownDone_ = false;
  StartResult result_ = StartResult::kHandshakeTimeout;
  std::string host_;
  std::uint16_t port_ = kDefaultPort;
  std::string baseUrl_;
  std::string suffix_ = "1";
  std::string user_;
  zyr::SecretText password_;
  RtspDigest digest_;
  std::string contentBase_;
  struct PendingSetup {
    std::string uri;
    bool video;
  };
  std::deque<PendingSetup> setups_;
  int nextChannel_ = 0;
  CRtpStreamParser::VideoTrack videoTrack_;
  CRtpStreamParser::AudioTrack audioTrack_;
  std::string session_;
  int sessionTimeoutSeconds_ = kDefaultSessionTimeoutSeconds;
  bool playing_ = false;
  std::uint64_t keepAlives_ = 0;
  std::thread keepAlive_;
  bool keepAliveStop_ = false;
  bool talk_ = false;
  bool talking_ = false;  // the capture runs
  std::uint64_t talkStartMicroseconds_ = 0;
  std::uint16_t talkSequence_ = 0;
};
