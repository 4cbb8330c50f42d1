#include "preview/rtsp/CRtspClient.h"

#include <pthread.h>

#include <algorithm>
#include <cctype>
#include <charconv>

#include "core/text/Base64.h"
#include "log/LogObject.h"
#include "preview/rtsp/SdpDescription.h"

namespace {

constexpr int kStatusOk = 200;
constexpr int kStatusUnauthorized = 401;

int statusOf(const std::string& reply) {
  // "RTSP/1.0 200 OK"
  const std::size_t space = reply.find(' ');
  if (space == std::string::npos) return 0;
  int status = 0;
  const char* begin = reply.data() + space + 1;
  const auto parsed = std::from_chars(begin, reply.data() + reply.size(), status);
  return parsed.ec == std::errc() ? status : 0;
}

bool sameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

// The value of the first header of that name in the reply head; empty when absent.
std::string header(const std::string& reply, std::string_view name) {
  std::size_t at = reply.find("\r\n");
  while (at != std::string::npos) {
    at += 2;
    const std::size_t end = reply.find("\r\n", at);
    if (end == std::string::npos || end == at) break;
    const std::string_view line(reply.data() + at, end - at);
    const std::size_t colon = line.find(':');
    if (colon != std::string_view::npos && sameName(line.substr(0, colon), name)) {
      std::string_view value = line.substr(colon + 1);
      while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
      while (!value.empty() && value.back() == ' ') value.remove_suffix(1);
      return std::string(value);
    }
    at = end;
  }
  return {};
}

int cseqOf(const std::string& reply) {
  const std::string value = header(reply, "CSeq");
  int cseq = -1;
  std::from_chars(value.data(), value.data() + value.size(), cseq);
  return cseq;
}

std::string body(const std::string& reply) {
  const std::size_t end = reply.find("\r\n\r\n");
  return end == std::string::npos ? std::string() : reply.substr(end + 4);
}

// Text that goes into a request line or header: no line ends, so a peer or a setting cannot add
// lines of its own.
std::string headerSafe(std::string text) {
  std::erase_if(text, [](char c) { return c == '\r' || c == '\n' || c == '"'; });
  return text;
}

// An address a camera names (Content-Base, Content-Location, a track's absolute control) goes
// into request lines: it must be an rtsp URL of visible ASCII only, so it can add nothing to them.
constexpr std::size_t kMaxUrlLength = 1024;

bool visibleText(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return c > ' ' && c < 0x7F && c != '"'; });
}

bool usableUrl(std::string_view url) {
  constexpr std::string_view scheme = "rtsp://";
  if (url.size() <= scheme.size() || url.size() > kMaxUrlLength || !visibleText(url)) return false;
  for (std::size_t i = 0; i < scheme.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(url[i])) != scheme[i]) return false;
  return url[scheme.size()] != '/';  // a host follows
}

std::vector<std::vector<std::uint8_t>> decodeSets(const std::vector<std::string>& lists) {
  std::vector<std::vector<std::uint8_t>> out;
  for (const std::string& list : lists) {
    std::size_t at = 0;
    while (at <= list.size()) {
      const std::size_t comma = list.find(',', at);
      const std::string item = list.substr(at, comma == std::string::npos ? std::string::npos : comma - at);
      std::string decoded;
      if (!item.empty() && zyr::base64Decode(item, decoded, true) && !decoded.empty())
        out.emplace_back(decoded.begin(), decoded.end());
      if (comma == std::string::npos) break;
      at = comma + 1;
    }
  }
  return out;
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
  ZYR_LOG(2, "RTSP %s sent what cannot be a reply: %s", baseUrl_.c_str(), what);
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
  const int cseq = cseqOf(reply);
  // A reply to an earlier request (a keep-alive, a request that timed out) changes nothing.
  if (cseq != awaitedCseq_) return;
  awaitedCseq_ = -1;
  const int status = statusOf(reply);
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
  const SdpDescription sdp = SdpDescription::parse(body(reply));
  contentBase_.clear();
  for (const char* name : {"Content-Base", "Content-Location"}) {
    const std::string value = header(reply, name);
    if (value.empty()) continue;
    if (!usableUrl(value)) {
      ZYR_LOG(2, "RTSP %s named a %s that is not a usable rtsp URL; it is not used", baseUrl_.c_str(), name);
      continue;
    }
    contentBase_ = value;
    break;
  }
  if (contentBase_.empty()) contentBase_ = baseUrl_ + "/profile" + suffix_;
  if (contentBase_.back() != '/') contentBase_ += '/';
  bool controlsUsable = true;
  auto controlUri = [&](const std::string& control) {
    if (control.empty() || control == "*") return contentBase_.substr(0, contentBase_.size() - 1);
    const bool absolute = control.size() >= 7 && sameName(std::string_view(control).substr(0, 7), "rtsp://");
    if (absolute ? !usableUrl(control) : (!visibleText(control) || control.size() > kMaxUrlLength)) {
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
      videoTrack_.parameterSets = decodeSets(lists);
    } else if (video->encoding == "JPEG") {
      videoTrack_.codec = CRtpStreamParser::VideoCodec::kJpeg;
    } else {
      const auto it = video->parameters.find("sprop-parameter-sets");
      if (it != video->parameters.end()) videoTrack_.parameterSets = decodeSets({it->second});
    }
    setups_.push_back(PendingSetup{controlUri(video->control), true});
  }
  if (audio && (audio->encoding == "PCMA" || audio->encoding == "PCMU")) {
    audioTrack_ = CRtpStreamParser::AudioTrack{};
    audioTrack_.codec = audio->encoding == "PCMU" ? CVideoPlayProc::kAudioUlaw : CVideoPlayProc::kAudioAlaw;
    audioTrack_.sampleRate = audio->clockRate > 0 ? audio->clockRate : 8000;
    setups_.push_back(PendingSetup{controlUri(audio->control), false});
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
  // "Session: id;timeout=30": the id alone goes into later requests.
  const std::string value = header(reply, "Session");
  const std::size_t semi = value.find(';');
  const std::string id = headerSafe(value.substr(0, semi));
  if (id.empty()) return false;
  if (!session_.empty() && session_ != id) return false;
  session_ = id;
  if (semi != std::string::npos) {
    const std::size_t at = value.find("timeout=", semi);
    int seconds = 0;
    if (at != std::string::npos) {
      const char* begin = value.data() + at + 8;
      std::from_chars(begin, value.data() + value.size(), seconds);
    }
    if (seconds > 0 && seconds <= 3600) sessionTimeoutSeconds_ = seconds;
  }
  // The channels the server chose, which may differ from the ones asked for.
  const std::string transport = header(reply, "Transport");
  const std::size_t at = transport.find("interleaved=");
  if (at == std::string::npos) return false;
  int channel = -1;
  std::from_chars(transport.data() + at + 12, transport.data() + transport.size(), channel);
  if (channel < 0 || channel > 254) return false;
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
