#include "preview/rtsp/CRtspClient.h"

#include <pthread.h>

#include <utility>

#include "log/LogObject.h"
#include "preview/rtsp/RtspReply.h"
#include "preview/rtsp/SdpDescription.h"

namespace {

constexpr int kStatusOk = 200;
constexpr int kStatusUnauthorized = 401;

// Text that goes into a request line or header: no line ends, so a peer or a setting cannot add
// lines of its own.
std::string headerSafe(std::string text) {
  std::erase_if(text, [](char c) { return c == '\r' || c == '\n' || c == '"'; });
  return text;
}

}  // namespace

CRtspClient::CRtspClient()
    : demux_([this](std::uint8_t channel, const std::uint8_t* data,
                    std::size_t length) { parser_.InputPacket(channel, data, length); },
             [this](const std::string& reply) { onReply(reply); }) {
  demux_.setBadReplyHandler([this](const char* what) { onBadReply(what); });
}

void CRtspClient::onBadReply(const char* what) {
  std::lock_guard lock(mutex_);
  std::size_t held = 0;
  if (badReplyLog_.admit(held))
    ZYR_LOG(2, "RTSP %s sent what cannot be a reply: %s (%zu more since the last report)", baseUrl_.c_str(), what,
            held);
  // The peer answered, wrongly: the handshake ends now with that, not with a time-out later.
  if (!handshakeDone_) finishLocked(StartResult::kRefused);
  if (awaitedRequest_ == Request::kTeardown) {
    teardownDone_ = true;
    changed_.notify_all();
  }
}

bool CRtspClient::retryWithChallengeLocked(std::unique_lock<std::mutex>& lock, const std::string& reply,
                                           Request request, bool& retried) {
  RtspDigest::Challenge challenge;
  if (retried || !RtspDigest::parseChallenge(reply, challenge)) return false;
  retried = true;
  digest_.setChallenge(challenge);
  ZYR_LOG(1, "RTSP %s asked for credentials again%s", baseUrl_.c_str(), challenge.stale ? " (stale nonce)" : "");
  return sendLocked(lock, request);
}

CRtspClient::~CRtspClient() {
  cancel();
  stopKeepAlive();
  link_.close();
  parser_.Stop();
}

void CRtspClient::setTimeouts(const Timeouts& timeouts) {
  std::lock_guard lock(mutex_);
  timeouts_ = timeouts;
}

void CRtspClient::Connect(const std::string& user, const zyr::SecretText& password, const std::string& host,
                          std::uint16_t port, std::uintptr_t window) {
  {
    std::lock_guard lock(mutex_);
    user_ = headerSafe(user);
    password_ = password;
    host_ = host;
    port_ = port;
    baseUrl_ = "rtsp://" + headerSafe(host) + ":" + std::to_string(port);
  }
  parser_.player().OpenPort(window);
}

void CRtspClient::setTalk(bool talk) {
  std::lock_guard lock(mutex_);
  talk_ = talk;
}

bool CRtspClient::talk() const {
  std::lock_guard lock(mutex_);
  return talk_;
}

std::vector<std::uint8_t> CRtspClient::talkPacket(const std::uint8_t* frame, std::size_t length, std::uint16_t sequence,
                                                  std::uint64_t talkStartMicroseconds) {
  constexpr std::size_t kRtpHeader = 12;
  constexpr std::uint8_t kVersion2 = 0x80;
  constexpr std::uint8_t kMarkerAlaw = 0x80 | 8;
  constexpr std::uint32_t kTicksPerFrame = 3600;
  if (!frame || length <= kTalkHeadBytes) return {};
  const std::size_t samples = length - kTalkHeadBytes;
  const std::size_t rtpLength = kRtpHeader + samples;
  if (rtpLength > 0xFFFF) return {};
  const auto start = static_cast<std::uint32_t>(talkStartMicroseconds);
  const std::uint32_t time = static_cast<std::uint32_t>(sequence) * kTicksPerFrame + start;
  std::vector<std::uint8_t> out;
  out.reserve(4 + rtpLength);
  auto put16 = [&](std::uint32_t v) {
    out.push_back(static_cast<std::uint8_t>(v >> 8));
    out.push_back(static_cast<std::uint8_t>(v));
  };
  auto put32 = [&](std::uint32_t v) {
    put16(v >> 16);
    put16(v & 0xFFFF);
  };
  out.push_back('$');
  out.push_back(kTalkChannel);
  put16(static_cast<std::uint32_t>(rtpLength));
  out.push_back(kVersion2);
  out.push_back(kMarkerAlaw);
  put16(sequence);
  put32(time);
  put32(start);
  out.insert(out.end(), frame + kTalkHeadBytes, frame + length);
  return out;
}

void CRtspClient::SendTalkAudio(const std::uint8_t* frame, std::size_t length) {
  std::vector<std::uint8_t> packet;
  {
    std::lock_guard lock(mutex_);
    if (!playing_) return;
    packet = talkPacket(frame, length, talkSequence_, talkStartMicroseconds_);
    if (packet.empty()) return;
    ++talkSequence_;
  }
  link_.send(std::string(packet.begin(), packet.end()));
}

void CRtspClient::onTalkFrame(const std::uint8_t* frame, int length, void* user) {
  if (!user || length <= 0) return;
  static_cast<CRtspClient*>(user)->SendTalkAudio(frame, static_cast<std::size_t>(length));
}

void CRtspClient::cancel() {
  // The generation first: a Start that clears the flag behind it still sees the new generation.
  ++cancelGeneration_;
  cancelled_.store(true);
  std::lock_guard lock(mutex_);
  changed_.notify_all();
}

CRtspClient::StartResult CRtspClient::Start(int stream) { return Start(stream, cancelGeneration_.load()); }

CRtspClient::StartResult CRtspClient::Start(int stream, std::uint64_t generation) {
  cancelled_.store(false);
  if (cancelGeneration_.load() != generation) {
    cancelled_.store(true);
    return StartResult::kCancelled;
  }
  stopKeepAlive();
  link_.close();
  demux_.reset();
  parser_.Start();
  std::string host;
  std::uint16_t port;
  int connectMs;
  {
    std::lock_guard lock(mutex_);
    host = host_;
    port = port_;
    connectMs = timeouts_.connectMs;
    handshakeDone_ = false;
    retriedAuth_ = false;
    retriedKeepAlive_ = false;
    playing_ = false;
    session_.clear();
    sessionTimeoutSeconds_ = kDefaultSessionTimeoutSeconds;
    setups_.clear();
    contentBase_.clear();
    result_ = StartResult::kHandshakeTimeout;
  }
  const auto connected = link_.connect(host, port, connectMs, cancelled_);
  if (connected != CRtspSocketLink::ConnectResult::kConnected) {
    ZYR_LOG(2, "RTSP connect to %s:%u failed", host.c_str(), static_cast<unsigned>(port));
    return connected == CRtspSocketLink::ConnectResult::kCancelled ? StartResult::kCancelled
                                                                   : StartResult::kConnectFailed;
  }
  link_.startReceiving([this](const std::uint8_t* data, std::size_t length) { onReceive(data, length); },
                       [this] { onClosed(); });
  std::unique_lock lock(mutex_);
  if (cancelled_.load()) {
    lock.unlock();
    link_.close();
    return StartResult::kCancelled;
  }
  suffix_ = stream == 0 ? "_talk" : std::to_string(stream);
  StartResult result = StartResult::kRefused;
  if (sendLocked(lock, Request::kOptions)) {
    const bool finished = changed_.wait_for(lock, std::chrono::milliseconds(timeouts_.handshakeMs),
                                            [&] { return handshakeDone_ || cancelled_.load(); });
    if (cancelled_.load()) {
      result = StartResult::kCancelled;
    } else if (!finished) {
      ZYR_LOG(2, "RTSP handshake with %s did not finish within %d ms", host.c_str(), timeouts_.handshakeMs);
      result = StartResult::kHandshakeTimeout;
    } else {
      result = result_;
    }
  }
  if (result == StartResult::kStarted) {
    talkStartMicroseconds_ = static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::system_clock::now().time_since_epoch())
            .count());
    if (!keepAlive_.joinable()) {
      keepAliveStop_ = false;
      keepAlive_ = std::thread([this] { keepAliveLoop(); });
    }
    return result;
  }
  // A session that failed is not left half set up: a late reply must not start the stream.
  handshakeDone_ = true;
  lock.unlock();
  link_.close();
  return result;
}

int CRtspClient::Stop() {
  stopKeepAlive();
  bool talking;
  {
    std::lock_guard lock(mutex_);
    talking = std::exchange(talking_, false);
    talk_ = false;
  }
  if (talking) parser_.player().StopTalk();
  {
    std::unique_lock lock(mutex_);
    teardownDone_ = false;
    retriedTeardown_ = false;
    if (link_.isOpen() && !session_.empty() && sendLocked(lock, Request::kTeardown) && !cancelled_.load())
      changed_.wait_for(lock, std::chrono::milliseconds(timeouts_.teardownMs),
                        [&] { return teardownDone_ || cancelled_.load(); });
    playing_ = false;
  }
  parser_.Stop();
  return 0;
}

void CRtspClient::Close() {
  stopKeepAlive();
  link_.close();
  std::lock_guard lock(mutex_);
  handshakeDone_ = teardownDone_ = true;
  session_.clear();
  changed_.notify_all();
}

std::chrono::milliseconds CRtspClient::keepAlivePeriod() const {
  std::lock_guard lock(mutex_);
  if (!playing_) return std::chrono::milliseconds(0);
  return std::chrono::milliseconds(sessionTimeoutSeconds_ * 1000 / 2);
}

std::uint64_t CRtspClient::keepAlivesSent() const {
  std::lock_guard lock(mutex_);
  return keepAlives_;
}

std::string CRtspClient::sessionId() const {
  std::lock_guard lock(mutex_);
  return session_;
}

void CRtspClient::onReceive(const std::uint8_t* data, std::size_t length) { demux_.feed(data, length); }

void CRtspClient::onClosed() {
  std::lock_guard lock(mutex_);
  if (!handshakeDone_) {
    result_ = StartResult::kRefused;
    handshakeDone_ = true;
  }
  teardownDone_ = true;
  playing_ = false;
  changed_.notify_all();
}

std::string CRtspClient::requestTextLocked(Request request, const std::string& uri) {
  static constexpr const char* kMethods[] = {"OPTIONS", "DESCRIBE", "SETUP", "PLAY", "TEARDOWN", "OPTIONS"};
  const char* method = kMethods[static_cast<int>(request)];
  ++cseq_;
  std::string text = std::string(method) + " " + uri + " RTSP/1.0\r\nCSeq: " + std::to_string(cseq_) + "\r\n";
  if (digest_.active()) text += digest_.authorization(method, uri, user_, password_);
  text += std::string("User-Agent: ") + kUserAgent + "\r\n";
  if (request == Request::kDescribe) text += "Accept: application/sdp\r\n";
  if (!session_.empty() && request != Request::kOptions && request != Request::kDescribe)
    text += "Session: " + session_ + "\r\n";
  if (request == Request::kPlay) text += "Range: npt=0.000-\r\n";
  if (request == Request::kSetup) {
    text += "Transport: RTP/AVP/TCP;unicast;interleaved=" + std::to_string(nextChannel_) + "-" +
            std::to_string(nextChannel_ + 1) + "\r\n";
  }
  return text + "\r\n";
}

bool CRtspClient::sendLocked(std::unique_lock<std::mutex>& lock, Request request) {
  const std::string presentation = baseUrl_ + "/profile" + suffix_;
  std::string uri = presentation;
  if (request == Request::kSetup) {
    if (setups_.empty()) return false;
    uri = setups_.front().uri;
  }
  const std::string text = requestTextLocked(request, uri);
  if (request != Request::kKeepAlive) state_ = request;
  awaitedCseq_ = cseq_;
  awaitedRequest_ = request;
  // The send itself runs outside the lock, so a reply on the receive thread is never held up by it.
  lock.unlock();
  const bool sent = link_.send(text);
  lock.lock();
  return sent;
}

void CRtspClient::finishLocked(StartResult result) {
  result_ = result;
  handshakeDone_ = true;
  changed_.notify_all();
}

void CRtspClient::onReply(const std::string& reply) {
  std::unique_lock lock(mutex_);
  const int cseq = RtspReply::cseq(reply);
  // A reply to an earlier request (a keep-alive, a request that timed out) changes nothing.
  if (cseq != awaitedCseq_) return;
  awaitedCseq_ = -1;
  const int status = RtspReply::status(reply);
  const Request state = state_;
  if (awaitedRequest_ == Request::kKeepAlive) {
    // A camera that rotates its nonces asks again; later requests carry the new one.
    if (status == kStatusUnauthorized) {
      if (!retryWithChallengeLocked(lock, reply, Request::kKeepAlive, retriedKeepAlive_))
        ZYR_LOG(2, "RTSP %s refused a keep-alive's credentials", baseUrl_.c_str());
      return;
    }
    if (status != kStatusOk) ZYR_LOG(2, "RTSP keep-alive answered with status %d", status);
    retriedKeepAlive_ = false;
    return;
  }
  if (state == Request::kTeardown) {
    if (status == kStatusUnauthorized && retryWithChallengeLocked(lock, reply, Request::kTeardown, retriedTeardown_))
      return;
    if (status == kStatusOk) {
      cseq_ = 1;
      digest_.clear();
    }
    teardownDone_ = true;
    changed_.notify_all();
    return;
  }
  if (handshakeDone_) return;
  if (status == kStatusUnauthorized) {
    RtspDigest::Challenge challenge;
    if (retriedAuth_ || !RtspDigest::parseChallenge(reply, challenge)) {
      ZYR_LOG(2, "RTSP %s refused the credentials", baseUrl_.c_str());
      return finishLocked(StartResult::kAuthFailed);
    }
    retriedAuth_ = true;
    digest_.setChallenge(challenge);
    if (!sendLocked(lock, state)) finishLocked(StartResult::kRefused);
    return;
  }
  if (status != kStatusOk) {
    ZYR_LOG(2, "RTSP request refused with status %d", status);
    return finishLocked(StartResult::kRefused);
  }
  // A request that went through with credentials may ask for them again with a fresh nonce.
  retriedAuth_ = false;
  switch (state) {
    case Request::kOptions:
      if (!sendLocked(lock, Request::kDescribe)) finishLocked(StartResult::kRefused);
      break;
    case Request::kDescribe:
      handleDescribeLocked(lock, reply);
      break;
    case Request::kSetup:
      if (!handleSetupLocked(reply)) return finishLocked(StartResult::kRefused);
      if (!setups_.empty()) {
        if (!sendLocked(lock, Request::kSetup)) finishLocked(StartResult::kRefused);
      } else if (!sendLocked(lock, Request::kPlay)) {
        finishLocked(StartResult::kRefused);
      }
      break;
    case Request::kPlay:
      playing_ = true;
      ZYR_LOG(1, "RTSP playing %s", baseUrl_.c_str());
      finishLocked(StartResult::kStarted);
      break;
    default:
      break;
  }
}

void CRtspClient::handleDescribeLocked(std::unique_lock<std::mutex>& lock, const std::string& reply) {
  const SdpDescription sdp = SdpDescription::parse(RtspReply::body(reply));
  std::string unusable;
  contentBase_ = RtspReply::contentBase(reply, &unusable);
  if (!unusable.empty())
    ZYR_LOG(2, "RTSP %s named a %s that is not a usable rtsp URL; it is not used", baseUrl_.c_str(), unusable.c_str());
  if (contentBase_.empty()) contentBase_ = baseUrl_ + "/profile" + suffix_;
  if (contentBase_.back() != '/') contentBase_ += '/';
  bool controlsUsable = true;
  auto controlUri = [&](const std::string& control) {
    if (control.empty() || control == "*") return contentBase_.substr(0, contentBase_.size() - 1);
    const bool absolute = control.size() >= 7 && RtspReply::sameName(std::string_view(control).substr(0, 7), "rtsp://");
    if (absolute ? !RtspReply::usableUrl(control)
                 : (!RtspReply::visibleText(control) || control.size() > RtspReply::kMaxUrlLength)) {
      controlsUsable = false;
      return std::string();
    }
    return absolute ? control : contentBase_ + control;
  };
  setups_.clear();
  nextChannel_ = 0;
  const SdpDescription::Media* video = sdp.first("video");
  const SdpDescription::Media* audio = sdp.first("audio");
  if (video) {
    videoTrack_ = CRtpStreamParser::VideoTrack{};
    if (video->encoding == "H265") {
      videoTrack_.codec = CRtpStreamParser::VideoCodec::kH265;
      std::vector<std::string> lists;
      for (const char* name : {"sprop-vps", "sprop-sps", "sprop-pps"}) {
        const auto it = video->parameters.find(name);
        if (it != video->parameters.end()) lists.push_back(it->second);
      }
      videoTrack_.parameterSets = SdpDescription::parameterSets(lists);
    } else if (video->encoding == "JPEG") {
      videoTrack_.codec = CRtpStreamParser::VideoCodec::kJpeg;
    } else {
      const auto it = video->parameters.find("sprop-parameter-sets");
      if (it != video->parameters.end()) videoTrack_.parameterSets = SdpDescription::parameterSets({it->second});
    }
    setups_.push_back(PendingSetup{controlUri(video->control), true});
  }
  if (audio && (audio->encoding == "PCMA" || audio->encoding == "PCMU")) {
    audioTrack_ = CRtpStreamParser::AudioTrack{};
    audioTrack_.codec = audio->encoding == "PCMU" ? CVideoPlayProc::kAudioUlaw : CVideoPlayProc::kAudioAlaw;
    audioTrack_.sampleRate = audio->clockRate > 0 ? audio->clockRate : 8000;
    setups_.push_back(PendingSetup{controlUri(audio->control), false});
    if (talk_ && !talking_) {
      // The capture calls back with each frame on its own thread; it never takes this lock first.
      talking_ = parser_.player().StartTalk(audioTrack_.codec, &CRtspClient::onTalkFrame, this);
      if (!talking_) ZYR_LOG(2, "RTSP %s: no audio capture for talk-back", baseUrl_.c_str());
    }
  }
  if (!controlsUsable) {
    ZYR_LOG(2, "RTSP %s described a track whose control is not a usable URL", baseUrl_.c_str());
    return finishLocked(StartResult::kRefused);
  }
  if (setups_.empty()) {
    ZYR_LOG(2, "RTSP description without a video or G.711 track");
    return finishLocked(StartResult::kRefused);
  }
  if (!sendLocked(lock, Request::kSetup)) finishLocked(StartResult::kRefused);
}

bool CRtspClient::handleSetupLocked(const std::string& reply) {
  if (setups_.empty()) return false;
  const PendingSetup setup = setups_.front();
  setups_.pop_front();
  RtspReply::Session session;
  if (!RtspReply::session(reply, session)) return false;
  if (!session_.empty() && session_ != session.id) return false;
  session_ = session.id;
  if (session.timeoutSeconds > 0) sessionTimeoutSeconds_ = session.timeoutSeconds;
  const int channel = RtspReply::interleavedChannel(reply);
  if (channel < 0) return false;
  if (setup.video) {
    videoTrack_.channel = static_cast<std::uint8_t>(channel);
    parser_.setVideoTrack(videoTrack_);
  } else {
    audioTrack_.channel = static_cast<std::uint8_t>(channel);
    parser_.setAudioTrack(audioTrack_);
  }
  nextChannel_ = channel + 2;
  return true;
}

void CRtspClient::keepAliveLoop() {
  pthread_setname_np(pthread_self(), "rtsp-keepalive");
  std::unique_lock lock(mutex_);
  while (!keepAliveStop_) {
    const auto period = std::chrono::milliseconds(sessionTimeoutSeconds_ * 1000 / 2);
    if (changed_.wait_for(lock, period, [&] { return keepAliveStop_; })) break;
    if (!playing_ || session_.empty()) continue;
    ++keepAlives_;
    sendLocked(lock, Request::kKeepAlive);
  }
}

void CRtspClient::stopKeepAlive() {
  {
    std::lock_guard lock(mutex_);
    keepAliveStop_ = true;
    changed_.notify_all();
  }
  if (keepAlive_.joinable()) keepAlive_.join();
  std::lock_guard lock(mutex_);
  keepAliveStop_ = false;
}
