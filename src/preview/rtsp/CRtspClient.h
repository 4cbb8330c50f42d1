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

#include "core/crypto/Wiped.h"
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
  void keepAliveLoop();
  void stopKeepAlive();

  // First member: the depacketizer and its playback wrapper outlive the link that feeds them.
  CRtpStreamParser parser_;
  RtspStreamDemux demux_;
  CRtspSocketLink link_;
  std::atomic<bool> cancelled_{false};
  std::atomic<std::uint64_t> cancelGeneration_{0};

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
};
