/*
 * Drives one port of the media playback library, with frames going in and pictures and events
 * coming out. OpenPort() has to succeed first, as StartPlay(), StopPlay() and InputFrame() return
 * at once without an open port. The setters record codec, size and audio format under mutex_, and
 * InputFrame() copies them into the framing of the next frames. The library calls back through
 * static functions that get the object as their user pointer. Library calls and handlers run with
 * mutex_ released, on values copied under it.
 */
#include "preview/rtsp/CVideoPlayProc.h"

#include "log/LogObject.h"

namespace {
constexpr int kStreamModeLive = 1;
constexpr int kBitsPerSample = 8;
}  // namespace

CVideoPlayProc::CVideoPlayProc() { MEDIA_PLAY_Initial(); }

CVideoPlayProc::~CVideoPlayProc() {
  // The port goes first, while the library is still initialised.
  destroyPort();
  MEDIA_PLAY_Quit();
}

void CVideoPlayProc::destroyPort() {
  int port;
  {
    std::lock_guard lock(mutex_);
    if (!portOpen_) return;
    port = port_;
    // Cleared under the lock before the port is destroyed: a second caller returns above instead
    // of destroying it twice, and later calls already see no port.
    portOpen_ = false;
  }
  MEDIA_PLAY_DestroyPort(port);
}

bool CVideoPlayProc::OpenPort(std::uintptr_t window) {
  // The old port is given up before the new one is asked for, so a failure below leaves the object
  // without an open port.
  destroyPort();
  int port = 0;
  if (MEDIA_PLAY_CreatePort(&port) != kMediaPlayOk) {
    ZYR_LOG(2, "no playback port");
    return false;
  }
  if (MEDIA_PLAY_SetStreamOpenMode(port, kStreamModeLive) != kMediaPlayOk) {
    // This port is not recorded in port_ yet, so destroyPort() would not find it; it has to be
    // released here.
    MEDIA_PLAY_DestroyPort(port);
    ZYR_LOG(2, "playback port refused the stream mode");
    return false;
  }
  std::lock_guard lock(mutex_);
  port_ = port;
  portOpen_ = true;
  window_ = window;
  // The audio format starts afresh with each port, while the video codec and the picture size keep
  // their last values.
  audioCodec_ = kAudioAlaw;
  audioRate_ = 0;
  return true;
}

void CVideoPlayProc::StartPlay() {
  int port;
  std::uintptr_t window;
  {
    std::lock_guard lock(mutex_);
    if (!portOpen_) return;
    port = port_;
    window = window_;
  }
  MEDIA_PLAY_OpenStream(port, 0);
  MEDIA_PLAY_AdjustDISFrameNum(port, kDisplayFrames);
  // With window 0 the port is neither told to play nor given a draw callback; its pictures arrive
  // through the display callback set below.
  if (window) {
    MEDIA_PLAY_Play(port, window);
    MEDIA_PLAY_SetAspectRatio(port, 1, 1);
    MEDIA_PLAY_SetDrawFun(port, &CVideoPlayProc::onDraw, this);
  }
  MEDIA_PLAY_SetDisplayCBFun(port, &CVideoPlayProc::onDisplay, this);
  MEDIA_PLAY_SetEventCBFun(port, &CVideoPlayProc::onEvent, this);
}

void CVideoPlayProc::StopPlay() {
  int port;
  std::uintptr_t window;
  {
    std::lock_guard lock(mutex_);
    if (!portOpen_) return;
    port = port_;
    window = window_;
  }
  // Matches StartPlay(), which calls Play only when there is a window.
  if (window) MEDIA_PLAY_Stop(port);
  MEDIA_PLAY_CloseStream(port);
}

void CVideoPlayProc::SetPictureSize(std::uint32_t width, std::uint32_t height) {
  int port;
  {
    std::lock_guard lock(mutex_);
    width_ = width;
    height_ = height;
    port = port_;
  }
  MEDIA_PLAY_SetAspectRatio(port, 0, 0);
}

void CVideoPlayProc::SetVideoCodec(std::uint32_t fourCc) {
  std::lock_guard lock(mutex_);
  videoCodec_ = fourCc;
}

std::uint32_t CVideoPlayProc::videoCodec() const {
  std::lock_guard lock(mutex_);
  return videoCodec_;
}

void CVideoPlayProc::SetAudioFormat(int codec, int sampleRate) {
  std::lock_guard lock(mutex_);
  audioCodec_ = codec;
  audioRate_ = sampleRate;
}

void CVideoPlayProc::InputFrame(const std::uint8_t* data, std::size_t length, bool withInfo,
                                ShflFraming::FrameType type) {
  ShflFraming::Frame frame;
  int port;
  {
    std::lock_guard lock(mutex_);
    if (!portOpen_) return;
    port = port_;
    frame.type = type;
    frame.hasInfo = withInfo;
    // Whatever is not kVideo is described as audio. The fields are copied under the lock, so a
    // codec and a size set from another thread are not read half changed.
    if (type == ShflFraming::kVideo) {
      frame.fourCc = videoCodec_;
      frame.width = static_cast<std::uint16_t>(width_);
      frame.height = static_cast<std::uint16_t>(height_);
    } else {
      frame.audioCodec = audioCodec_ == kAudioUlaw ? ShflFraming::kAudioCodecUlaw : ShflFraming::kAudioCodecAlaw;
      frame.bitsPerSample = kBitsPerSample;
      // The framing holds the rate in 16 bits, so it must not exceed 65535: 8000 and 48000 fit.
      frame.sampleRate = static_cast<std::uint16_t>(audioRate_);
    }
  }
  // The stamp is the time at which the frame is fed, as no stream time is passed in.
  frame.fileTime = ShflFraming::fileTimeNow();
  const std::vector<std::uint8_t> buffer = ShflFraming::build(frame, data, length);
  // An empty result means that no frame could be built, and nothing goes to the port.
  if (buffer.empty()) return;
  MEDIA_PLAY_InputData(port, buffer.data(), static_cast<std::uint32_t>(buffer.size()));
}

void CVideoPlayProc::RefreshPlay() { MEDIA_PLAY_RefreshPlay(port()); }

bool CVideoPlayProc::StartTalk(int codec, MEDIA_PLAY_AudioCaptureCallback sink, void* user) {
  // Translates this class's codec number into the framing's: 0 (kAudioAlaw) asks for A-law
  // capture, 1 (kAudioUlaw) for u-law.
  return MEDIA_PLAY_StartAudioCapture(
             port(), sink, user, codec != kAudioAlaw ? ShflFraming::kAudioCodecUlaw : ShflFraming::kAudioCodecAlaw) ==
         kMediaPlayOk;
}

void CVideoPlayProc::StopTalk() { MEDIA_PLAY_StopAudioCapture(port()); }

void CVideoPlayProc::setPictureHandler(PictureHandler handler) {
  std::lock_guard lock(mutex_);
  pictureHandler_ = std::move(handler);
}

void CVideoPlayProc::setEventHandler(EventHandler handler) {
  std::lock_guard lock(mutex_);
  eventHandler_ = std::move(handler);
}

void CVideoPlayProc::onEvent(int port, int event, void* user) {
  if (!user) return;
  auto* self = static_cast<CVideoPlayProc*>(user);
  EventHandler handler;
  {
    std::lock_guard lock(self->mutex_);
    // The handler is copied and then called without the lock, so it may call methods that take
    // mutex_, setEventHandler() included, without a deadlock. A replaced handler can still finish
    // a call already under way.
    handler = self->eventHandler_;
  }
  const MV_INTERACTION_DEF::event_notify_param record{port, event};
  if (handler) handler(record);
  // Both base classes offer NotifyObservers, so the base has to be named. The handler above has
  // run before the observers hear of the event.
  self->CObservable<MV_INTERACTION_DEF::event_notify_param>::NotifyObservers(record);
}

int CVideoPlayProc::port() const {
  std::lock_guard lock(mutex_);
  return port_;
}

void CVideoPlayProc::onDisplay(int, const MEDIA_PLAY_PICTURE* picture, const MEDIA_PLAY_FRAME_INFO* info, void* user) {
  if (!user || !picture || !info || !picture->data || picture->length <= 0) return;
  auto* self = static_cast<CVideoPlayProc*>(user);
  PictureHandler handler;
  {
    std::lock_guard lock(self->mutex_);
    handler = self->pictureHandler_;
  }
  if (handler) handler(*picture, *info);
  // Borrowed, not copied: the picture lives for this call only, and so does the record.
  CDecodeFrameData frame(const_cast<std::uint8_t*>(picture->data), static_cast<std::uint32_t>(picture->length), false);
  // A flagged picture passes on its data and type only; size, codec, frame number and time keep
  // the record's initial values, so observers must check pictureType_ before using them.
  if (picture->flag != 0) {
    frame.pictureType_ = CDecodeFrameData::kPictureFlagged;
  } else {
    frame.pictureType_ = CDecodeFrameData::kPictureDecoded;
    frame.width_ = info->width;
    frame.height_ = info->height;
    frame.infoValue1_ = info->fourCc;
    frame.infoValue2_ = info->frameNumber;
    frame.time_ = info->fileTime;
  }
  self->CSyncObservable<CDecodeFrameData*>::NotifyObservers(&frame);
}

void CVideoPlayProc::onDraw(int, void*, void* user) {
  // Nothing is drawn over the picture; the lock orders the call after a wrapper change.
  if (!user) return;
  std::lock_guard lock(static_cast<CVideoPlayProc*>(user)->mutex_);
}
