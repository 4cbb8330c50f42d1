#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>

#include "core/media/CDecodeFrameData.h"
#include "core/sync/Observer.h"
#include "platform/mediaplay/MediaPlay.h"
#include "platform/mediaplay/ShflFraming.h"

namespace MV_INTERACTION_DEF {
// An event of the playback port for its observers: which port and what happened (a
// MediaPlayEngine::Event).
struct event_notify_param {
  int port = 0;
  int event = 0;
};
}  // namespace MV_INTERACTION_DEF

// One port of the media playback library: opens it on a window, feeds it frames in the SHFL
// framing, and passes decoded pictures on. Frames are fed on the depacketizer's packet thread;
// pictures arrive on the library's thread; the other calls come from the RTSP client's callers.
// Each decoded picture also goes, as a borrowed CDecodeFrameData that lives for the call, to the
// observers of the first base, on the library's thread.
class CVideoPlayProc : public CSyncObservable<CDecodeFrameData*>,
                       public CObservable<MV_INTERACTION_DEF::event_notify_param> {
 public:
  enum AudioCodec : int { kAudioAlaw = 0, kAudioUlaw = 1 };
  static constexpr int kDisplayFrames = 12;
  static constexpr int kDefaultVolume = 50;

  // Called on the library's thread with each decoded picture; both records live for the call.
  using PictureHandler = std::function<void(const MEDIA_PLAY_PICTURE& picture, const MEDIA_PLAY_FRAME_INFO& info)>;
  // Called on the library's thread when the stream ends on its side (a MediaPlayEngine::Event).
  using EventHandler = std::function<void(const MV_INTERACTION_DEF::event_notify_param& event)>;

  CVideoPlayProc();
  virtual ~CVideoPlayProc();
  CVideoPlayProc(const CVideoPlayProc&) = delete;
  CVideoPlayProc& operator=(const CVideoPlayProc&) = delete;

  // A port that draws into window (0: decode only); false when the library gives none.
  bool OpenPort(std::uintptr_t window);
  void StartPlay();
  void StopPlay();
  void SetPictureSize(std::uint32_t width, std::uint32_t height);
  void SetVideoCodec(std::uint32_t fourCc);
  void SetAudioFormat(int codec, int sampleRate);
  // withInfo: a key video frame, or any audio frame; it carries the codec and the size.
  // Called on the packet thread.
  void InputFrame(const std::uint8_t* data, std::size_t length, bool withInfo, ShflFraming::FrameType type);
  virtual void RefreshPlay();
  // Talk-back capture with codec (kAudioAlaw / kAudioUlaw); false where no capture exists.
  bool StartTalk(int codec, MEDIA_PLAY_AudioCaptureCallback sink, void* user);
  void StopTalk();

  void setPictureHandler(PictureHandler handler);
  // The events also go to the observers of the second base, on the library's thread.
  void setEventHandler(EventHandler handler);
  int port() const;
  std::uint32_t videoCodec() const;

 private:
  // Takes the open port, if any, out of the record and destroys it outside the lock.
  void destroyPort();
  static void onDisplay(int port, const MEDIA_PLAY_PICTURE* picture, const MEDIA_PLAY_FRAME_INFO* info, void* user);
  static void onDraw(int port, void* context, void* user);
  static void onEvent(int port, int event, void* user);

  mutable std::mutex mutex_;
  std::uint32_t width_ = 1;
  std::uint32_t height_ = 1;
  int port_ = 0;
  bool portOpen_ = false;
  std::uintptr_t window_ = 0;
  std::uint32_t videoCodec_ = ShflFraming::kFourCcH264;
  int audioCodec_ = kAudioAlaw;
  int audioRate_ = 0;
  int volume_ = kDefaultVolume;
  PictureHandler pictureHandler_;
  EventHandler eventHandler_;
};
