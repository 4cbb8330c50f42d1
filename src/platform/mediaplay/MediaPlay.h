#pragma once

// The media playback library: a port takes a framed media stream (SHFL buffers, see
// ShflFraming), decodes and draws its video into a window through an engine the program
// supplies, and reports each decoded picture through a display callback. Every function may be
// called from any thread; the callbacks run on the port's engine thread. A call on a port that
// does not exist returns kMediaPlayBadPort and does nothing.

#include <cstdint>

#include "platform/mediaplay/MediaPlayEngine.h"

enum MediaPlayResult : int {
  kMediaPlayOk = 0,
  kMediaPlayBadPort = -1,
  kMediaPlayBadArgument = -2,
  kMediaPlayNotOpen = -3,     // the stream of the port is not open
  kMediaPlayRefused = -4,     // the engine refused the frame
  kMediaPlayUnsupported = -5  // audio capture has no device here
};

// One decoded picture handed to the display callback.
struct MEDIA_PLAY_PICTURE {
  const std::uint8_t* data;
  std::int32_t length;
  std::int32_t width;
  std::int32_t height;
  std::uint32_t format;  // FourCC of the picture ("YUY2")
  std::uint32_t flag;    // non-zero: a flagged frame, not a picture
};

struct MEDIA_PLAY_FRAME_INFO {
  std::uint32_t width;
  std::uint32_t height;
  std::uint32_t fourCc;  // of the compressed stream
  std::uint32_t frameNumber;
  std::uint64_t fileTime;
};

using MEDIA_PLAY_DisplayCallback = void (*)(int port, const MEDIA_PLAY_PICTURE* picture,
                                            const MEDIA_PLAY_FRAME_INFO* info, void* user);
// context: the drawing context of the window system; null here, where nothing draws over a picture.
using MEDIA_PLAY_DrawCallback = void (*)(int port, void* context, void* user);
// event: a MediaPlayEngine::Event.
using MEDIA_PLAY_EventCallback = void (*)(int port, int event, void* user);
using MEDIA_PLAY_AudioCaptureCallback = void (*)(const std::uint8_t* frame, int length, void* user);

struct MEDIA_PLAY_RECT {
  std::int32_t left, top, right, bottom;
};

// The engines of the ports opened after the call; an empty factory: ports draw nothing.
void MEDIA_PLAY_SetEngineFactory(MediaPlayEngineFactory factory);

int MEDIA_PLAY_Initial();
// Destroys every port that is left.
int MEDIA_PLAY_Quit();
int MEDIA_PLAY_CreatePort(int* port);
int MEDIA_PLAY_DestroyPort(int port);
// mode 1: a live stream fed by InputData (the only mode).
int MEDIA_PLAY_SetStreamOpenMode(int port, int mode);
int MEDIA_PLAY_OpenStream(int port, int bufferSize);
int MEDIA_PLAY_CloseStream(int port);
// How many decoded pictures may wait for display.
int MEDIA_PLAY_AdjustDISFrameNum(int port, int frames);
int MEDIA_PLAY_Play(int port, std::uintptr_t window);
int MEDIA_PLAY_Stop(int port);
// keep 1: the picture keeps the stream's aspect ratio; 0 fills the window.
int MEDIA_PLAY_SetAspectRatio(int port, int keep, int reserved);
int MEDIA_PLAY_SetDrawFun(int port, MEDIA_PLAY_DrawCallback callback, void* user);
int MEDIA_PLAY_SetDisplayCBFun(int port, MEDIA_PLAY_DisplayCallback callback, void* user);
int MEDIA_PLAY_SetEventCBFun(int port, MEDIA_PLAY_EventCallback callback, void* user);
// One whole SHFL buffer; the port copies what it keeps.
int MEDIA_PLAY_InputData(int port, const std::uint8_t* buffer, std::uint32_t size);
int MEDIA_PLAY_RefreshPlay(int port);
int MEDIA_PLAY_SetVolume(int volume);
int MEDIA_PLAY_PlaySound(int port);
int MEDIA_PLAY_SetDisplayRegion(int port, int region, const MEDIA_PLAY_RECT* rect, std::uintptr_t window, int enable);
int MEDIA_PLAY_StartAudioCapture(int port, MEDIA_PLAY_AudioCaptureCallback sink, void* user, int codec);
int MEDIA_PLAY_StopAudioCapture(int port);

// What a port has taken so far; for tests and diagnostics.
struct MEDIA_PLAY_STATS {
  std::uint64_t videoFrames;
  std::uint64_t audioFrames;
  std::uint64_t refusedFrames;  // malformed buffers and frames the engine refused
  std::uint32_t lastFourCc;
  std::uint32_t lastWidth;
  std::uint32_t lastHeight;
};
int MEDIA_PLAY_GetStats(int port, MEDIA_PLAY_STATS* stats);
