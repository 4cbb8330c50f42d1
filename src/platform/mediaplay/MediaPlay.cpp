#include "platform/mediaplay/MediaPlay.h"

#include <map>
#include <mutex>

#include "platform/mediaplay/MediaPlayPort.h"

namespace {

// The library's process-wide state: its ports by number and the engine factory.
struct Library {
  std::mutex mutex;
  int users = 0;
  int nextPort = 1;
  std::map<int, std::shared_ptr<MediaPlayPort>> ports;
  MediaPlayEngineFactory factory;
};

Library& library() {
  static Library instance;
  return instance;
}

std::shared_ptr<MediaPlayPort> findPort(int port) {
  Library& lib = library();
  std::lock_guard lock(lib.mutex);
  const auto it = lib.ports.find(port);
  return it == lib.ports.end() ? nullptr : it->second;
}

template <typename Call>
int withPort(int port, Call call) {
  const std::shared_ptr<MediaPlayPort> found = findPort(port);
  return found ? call(*found) : kMediaPlayBadPort;
}

}  // namespace

void MEDIA_PLAY_SetEngineFactory(MediaPlayEngineFactory factory) {
  Library& lib = library();
  std::lock_guard lock(lib.mutex);
  lib.factory = std::move(factory);
}

int MEDIA_PLAY_Initial() {
  Library& lib = library();
  std::lock_guard lock(lib.mutex);
  ++lib.users;
  return kMediaPlayOk;
}

int MEDIA_PLAY_Quit() {
  std::map<int, std::shared_ptr<MediaPlayPort>> ports;
  {
    Library& lib = library();
    std::lock_guard lock(lib.mutex);
    if (lib.users > 0) --lib.users;
    if (lib.users == 0) ports.swap(lib.ports);
  }
  return kMediaPlayOk;  // the ports close as they go, outside the lock
}

int MEDIA_PLAY_CreatePort(int* port) {
  if (!port) return kMediaPlayBadArgument;
  Library& lib = library();
  std::lock_guard lock(lib.mutex);
  const int id = lib.nextPort++;
  lib.ports.emplace(id, std::make_shared<MediaPlayPort>(id, lib.factory));
  *port = id;
  return kMediaPlayOk;
}

int MEDIA_PLAY_DestroyPort(int port) {
  std::shared_ptr<MediaPlayPort> gone;
  {
    Library& lib = library();
    std::lock_guard lock(lib.mutex);
    const auto it = lib.ports.find(port);
    if (it == lib.ports.end()) return kMediaPlayBadPort;
    gone = std::move(it->second);
    lib.ports.erase(it);
  }
  gone->closeStream();
  return kMediaPlayOk;
}

int MEDIA_PLAY_SetStreamOpenMode(int port, int mode) {
  return withPort(port, [&](MediaPlayPort& p) { return p.setStreamOpenMode(mode); });
}
int MEDIA_PLAY_OpenStream(int port, int) {
  return withPort(port, [](MediaPlayPort& p) { return p.openStream(); });
}
int MEDIA_PLAY_CloseStream(int port) {
  return withPort(port, [](MediaPlayPort& p) { return p.closeStream(); });
}
int MEDIA_PLAY_AdjustDISFrameNum(int port, int frames) {
  return withPort(port, [&](MediaPlayPort&) { return frames > 0 ? kMediaPlayOk : kMediaPlayBadArgument; });
}
int MEDIA_PLAY_Play(int port, std::uintptr_t window) {
  return withPort(port, [&](MediaPlayPort& p) { return p.play(window); });
}
int MEDIA_PLAY_Stop(int port) {
  return withPort(port, [](MediaPlayPort& p) { return p.stop(); });
}
int MEDIA_PLAY_SetAspectRatio(int port, int, int) {
  return withPort(port, [](MediaPlayPort&) { return kMediaPlayOk; });
}
int MEDIA_PLAY_SetDrawFun(int port, MEDIA_PLAY_DrawCallback callback, void* user) {
  return withPort(port, [&](MediaPlayPort& p) { return p.setDrawCallback(callback, user); });
}
int MEDIA_PLAY_SetDisplayCBFun(int port, MEDIA_PLAY_DisplayCallback callback, void* user) {
  return withPort(port, [&](MediaPlayPort& p) { return p.setDisplayCallback(callback, user); });
}
int MEDIA_PLAY_SetEventCBFun(int port, MEDIA_PLAY_EventCallback callback, void* user) {
  return withPort(port, [&](MediaPlayPort& p) { return p.setEventCallback(callback, user); });
}
int MEDIA_PLAY_InputData(int port, const std::uint8_t* buffer, std::uint32_t size) {
  return withPort(port, [&](MediaPlayPort& p) { return p.inputData(buffer, size); });
}
int MEDIA_PLAY_RefreshPlay(int port) {
  return withPort(port, [](MediaPlayPort& p) { return p.refresh(); });
}
int MEDIA_PLAY_SetVolume(int volume) { return volume < 0 || volume > 100 ? kMediaPlayBadArgument : kMediaPlayOk; }
int MEDIA_PLAY_PlaySound(int port) {
  return withPort(port, [](MediaPlayPort&) { return kMediaPlayOk; });
}
int MEDIA_PLAY_SetDisplayRegion(int port, int, const MEDIA_PLAY_RECT*, std::uintptr_t, int) {
  return withPort(port, [](MediaPlayPort&) { return kMediaPlayOk; });
}
int MEDIA_PLAY_StartAudioCapture(int port, MEDIA_PLAY_AudioCaptureCallback, void*, int) {
  return withPort(port, [](MediaPlayPort&) { return kMediaPlayUnsupported; });
}
int MEDIA_PLAY_StopAudioCapture(int port) {
  return withPort(port, [](MediaPlayPort&) { return kMediaPlayOk; });
}
int MEDIA_PLAY_GetStats(int port, MEDIA_PLAY_STATS* stats) {
  return withPort(port, [&](MediaPlayPort& p) { return p.stats(stats); });
}
