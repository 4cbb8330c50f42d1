#pragma once

#include <cstdint>
#include <memory>
#include <mutex>

#include "platform/mediaplay/MediaPlay.h"

// One port of the playback library: its stream state, callbacks and engine. Every call may run
// on any thread; the callbacks are called on the engine's thread, never under the port's lock.
class MediaPlayPort {
 public:
  MediaPlayPort(int id, MediaPlayEngineFactory factory);
  ~MediaPlayPort();
  MediaPlayPort(const MediaPlayPort&) = delete;
  MediaPlayPort& operator=(const MediaPlayPort&) = delete;

  int setStreamOpenMode(int mode);
  int openStream();
  int closeStream();
  int play(std::uintptr_t window);
  int stop();
  int setDrawCallback(MEDIA_PLAY_DrawCallback callback, void* user);
  int setDisplayCallback(MEDIA_PLAY_DisplayCallback callback, void* user);
  int setEventCallback(MEDIA_PLAY_EventCallback callback, void* user);
  int inputData(const std::uint8_t* buffer, std::uint32_t size);
  int refresh();
  int stats(MEDIA_PLAY_STATS* out) const;

 private:
  void onPicture(const MediaPlayEngine::Picture& picture);
  void onEvent(MediaPlayEngine::Event event);

  const int id_;
  const MediaPlayEngineFactory factory_;
  mutable std::mutex mutex_;
  bool streamMode_ = false;
  bool open_ = false;
  std::uintptr_t window_ = 0;
  MEDIA_PLAY_DrawCallback drawCallback_ = nullptr;
  void* drawUser_ = nullptr;
  MEDIA_PLAY_DisplayCallback displayCallback_ = nullptr;
  void* displayUser_ = nullptr;
  MEDIA_PLAY_EventCallback eventCallback_ = nullptr;
  void* eventUser_ = nullptr;
  MEDIA_PLAY_STATS stats_{};
  std::uint32_t pictures_ = 0;
  // Held by shared pointer so that a frame being fed outside the lock keeps its engine.
  std::shared_ptr<MediaPlayEngine> engine_;
};
