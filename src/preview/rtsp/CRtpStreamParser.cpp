#include "preview/rtsp/CRtpStreamParser.h"

#include <pthread.h>

#include <algorithm>
#include <chrono>

#include "preview/rtsp/H264Depacketizer.h"
#include "preview/rtsp/H265Depacketizer.h"
#include "preview/rtsp/JpegDepacketizer.h"
#include "preview/rtsp/RtpPacket.h"

namespace {
// The capture head each G.711 frame carries to the playback library.
constexpr std::uint8_t kAudioFrameHead[] = {0x00, 0x01, 0xA0, 0x00};
}  // namespace

CRtpStreamParser::CRtpStreamParser() = default;

CRtpStreamParser::~CRtpStreamParser() { Stop(); }

std::unique_ptr<RtpVideoDepacketizer> CRtpStreamParser::makeDepacketizer(const VideoTrack& track) {
  auto handler = [this](const RtpVideoDepacketizer::AccessUnit& unit) { onUnit(unit); };
  switch (track.codec) {
    case VideoCodec::kH265: {
      auto d = std::make_unique<H265Depacketizer>(handler);
      d->setParameterSets(track.parameterSets);
      return d;
    }
    case VideoCodec::kJpeg:
      return std::make_unique<JpegDepacketizer>(handler);
    case VideoCodec::kH264:
      break;
  }
  auto d = std::make_unique<H264Depacketizer>(handler);
  d->setParameterSets(track.parameterSets);
  return d;
}

void CRtpStreamParser::Start() {
  Stop();
  {
    std::lock_guard lock(mutex_);
    queue_.clear();
    queuedBytes_ = 0;
    stats_ = Stats{};
    haveVideo_ = haveAudio_ = false;
    tracksChanged_ = true;
    running_ = true;
  }
  depacketizer_.reset();
  videoChannel_ = audioChannel_ = kNoChannel;
  shownWidth_ = shownHeight_ = 0;
  player_.StartPlay();
  thread_ = std::thread([this] { packetLoop(); });
}

void CRtpStreamParser::Stop() {
  {
    std::lock_guard lock(mutex_);
    if (!running_ && !thread_.joinable()) return;
    running_ = false;
  }
  wake_.notify_all();
  if (thread_.joinable()) thread_.join();
  {
    std::lock_guard lock(mutex_);
    queue_.clear();
    queuedBytes_ = 0;
    busy_ = false;
  }
  idle_.notify_all();
  player_.StopPlay();
}

void CRtpStreamParser::setVideoTrack(const VideoTrack& track) {
  switch (track.codec) {
    case VideoCodec::kH264:
      player_.SetVideoCodec(ShflFraming::kFourCcH264);
      break;
    case VideoCodec::kH265:
      player_.SetVideoCodec(ShflFraming::kFourCcHevc);
      break;
    case VideoCodec::kJpeg:
      player_.SetVideoCodec(ShflFraming::kFourCcMjpeg);
      break;
  }
  std::lock_guard lock(mutex_);
  videoTrack_ = track;
  haveVideo_ = true;
  tracksChanged_ = true;
}

void CRtpStreamParser::setAudioTrack(const AudioTrack& track) {
  player_.SetAudioFormat(track.codec, track.sampleRate);
  std::lock_guard lock(mutex_);
  audioTrack_ = track;
  haveAudio_ = true;
  tracksChanged_ = true;
}

void CRtpStreamParser::setUnitObserver(UnitObserver observer) {
  std::lock_guard lock(mutex_);
  unitObserver_ = std::move(observer);
}

CRtpStreamParser::Stats CRtpStreamParser::stats() const {
  std::lock_guard lock(mutex_);
  Stats out = stats_;
  return out;
}

void CRtpStreamParser::InputPacket(std::uint8_t channel, const std::uint8_t* data, std::size_t length) {
  {
    std::lock_guard lock(mutex_);
    if (!running_) return;
    ++stats_.packets;
    if (length > maxQueuedBytes_ - std::min(queuedBytes_, maxQueuedBytes_)) {
      ++stats_.droppedPackets;
      return;
    }
    std::vector<std::uint8_t> bytes;
    if (!spare_.empty()) {
      bytes = std::move(spare_.back());
      spare_.pop_back();
      spareBytes_ -= bytes.capacity();
    }
    bytes.assign(data, data + length);
    queuedBytes_ += length;
    queue_.push_back(QueuedPacket{channel, std::move(bytes)});
  }
  wake_.notify_one();
}

void CRtpStreamParser::setMaxQueuedBytes(std::size_t bytes) {
  std::lock_guard lock(mutex_);
  maxQueuedBytes_ = bytes;
}

std::size_t CRtpStreamParser::queuedBytes() const {
  std::lock_guard lock(mutex_);
  return queuedBytes_;
}

bool CRtpStreamParser::waitIdle(int timeoutMs) {
  std::unique_lock lock(mutex_);
  return idle_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return queue_.empty() && !busy_; });
}

void CRtpStreamParser::packetLoop() {
  pthread_setname_np(pthread_self(), "rtp-packets");
  std::unique_lock lock(mutex_);
  while (true) {
    wake_.wait(lock, [&] { return !running_ || !queue_.empty(); });
    if (!running_) break;
    QueuedPacket packet = std::move(queue_.front());
    queue_.pop_front();
    queuedBytes_ -= packet.bytes.size();
    busy_ = true;
    if (tracksChanged_) {
      tracksChanged_ = false;
      const VideoTrack video = videoTrack_;
      const bool haveVideo = haveVideo_;
      audioChannel_ = haveAudio_ ? audioTrack_.channel : kNoChannel;
      lock.unlock();
      videoChannel_ = haveVideo ? video.channel : kNoChannel;
      depacketizer_ = haveVideo ? makeDepacketizer(video) : nullptr;
      lock.lock();
    }
    lock.unlock();
    parsePacket(packet.channel, packet.bytes);
    lock.lock();
    if (spareBytes_ + packet.bytes.capacity() <= kMaxSpareBytes) {
      spareBytes_ += packet.bytes.capacity();
      spare_.push_back(std::move(packet.bytes));
    }
    busy_ = false;
    if (queue_.empty()) idle_.notify_all();
  }
  busy_ = false;
  idle_.notify_all();
}

void CRtpStreamParser::parsePacket(std::uint8_t channel, const std::vector<std::uint8_t>& bytes) {
  // Odd channels carry RTCP, which a live view does not need.
  if (channel & 1) return;
  RtpPacket packet;
  const bool rtp = RtpPacket::parse(bytes.data(), bytes.size(), packet);
  if (rtp && channel == videoChannel_ && depacketizer_) {
    const std::uint64_t droppedBefore = depacketizer_->droppedUnits();
    depacketizer_->push(packet);
    const std::uint64_t dropped = depacketizer_->droppedUnits() - droppedBefore;
    if (dropped) {
      std::lock_guard lock(mutex_);
      stats_.droppedUnits += dropped;
    }
    return;
  }
  if (rtp && channel == audioChannel_) {
    if (packet.payloadLength == 0 || packet.payloadLength > kMaxAudioPayload) return;
    audio_.assign(std::begin(kAudioFrameHead), std::end(kAudioFrameHead));
    audio_.insert(audio_.end(), packet.payload, packet.payload + packet.payloadLength);
    player_.InputFrame(audio_.data(), audio_.size(), true, ShflFraming::kAudio);
    std::lock_guard lock(mutex_);
    ++stats_.audioFrames;
    return;
  }
  std::lock_guard lock(mutex_);
  ++stats_.badPackets;
}

void CRtpStreamParser::onUnit(const RtpVideoDepacketizer::AccessUnit& unit) {
  if (unit.width && unit.height && (unit.width != shownWidth_ || unit.height != shownHeight_)) {
    shownWidth_ = unit.width;
    shownHeight_ = unit.height;
    player_.SetPictureSize(unit.width, unit.height);
  }
  player_.InputFrame(unit.data, unit.length, unit.keyFrame, ShflFraming::kVideo);
  UnitObserver observer;
  {
    std::lock_guard lock(mutex_);
    ++stats_.videoUnits;
    observer = unitObserver_;
  }
  if (observer) observer(unit);
}
