#include "platform/mediaplay/MediaPlayPort.h"

#include "platform/mediaplay/ShflFraming.h"

namespace {
constexpr std::uint32_t kPictureFourCc = shflFourCc('Y', 'U', 'Y', '2');
constexpr int kStreamModeLive = 1;
}  // namespace

MediaPlayPort::MediaPlayPort(int id, MediaPlayEngineFactory factory) : id_(id), factory_(std::move(factory)) {}

MediaPlayPort::~MediaPlayPort() { closeStream(); }

int MediaPlayPort::setStreamOpenMode(int mode) {
  if (mode != kStreamModeLive) return kMediaPlayBadArgument;
  std::lock_guard lock(mutex_);
  streamMode_ = true;
  return kMediaPlayOk;
}

int MediaPlayPort::openStream() {
  std::shared_ptr<MediaPlayEngine> engine;
  {
    std::lock_guard lock(mutex_);
    if (!streamMode_) return kMediaPlayNotOpen;
    if (open_) return kMediaPlayOk;
    open_ = true;
    pictures_ = 0;
    if (factory_) engine_ = factory_();
    engine = engine_;
  }
  if (engine) {
    engine->setPictureHandler([this](const MediaPlayEngine::Picture& picture) { onPicture(picture); });
    engine->setEventHandler([this](MediaPlayEngine::Event event) { onEvent(event); });
    std::uintptr_t window;
    {
      std::lock_guard lock(mutex_);
      window = window_;
    }
    engine->setWindow(window);
  }
  return kMediaPlayOk;
}

int MediaPlayPort::closeStream() {
  std::shared_ptr<MediaPlayEngine> engine;
  {
    std::lock_guard lock(mutex_);
    open_ = false;
    engine.swap(engine_);
  }
  // Outside the lock: the engine's last picture may be calling back into the port.
  if (engine) engine->stop();
  return kMediaPlayOk;
}

int MediaPlayPort::play(std::uintptr_t window) {
  std::shared_ptr<MediaPlayEngine> engine;
  {
    std::lock_guard lock(mutex_);
    window_ = window;
    engine = engine_;
  }
  if (engine) engine->setWindow(window);
  return kMediaPlayOk;
}

int MediaPlayPort::stop() { return play(0); }

int MediaPlayPort::setDrawCallback(MEDIA_PLAY_DrawCallback callback, void* user) {
  std::lock_guard lock(mutex_);
  drawCallback_ = callback;
  drawUser_ = user;
  return kMediaPlayOk;
}

int MediaPlayPort::setDisplayCallback(MEDIA_PLAY_DisplayCallback callback, void* user) {
  std::lock_guard lock(mutex_);
  displayCallback_ = callback;
  displayUser_ = user;
  return kMediaPlayOk;
}

int MediaPlayPort::setEventCallback(MEDIA_PLAY_EventCallback callback, void* user) {
  std::lock_guard lock(mutex_);
  eventCallback_ = callback;
  eventUser_ = user;
  return kMediaPlayOk;
}

void MediaPlayPort::onEvent(MediaPlayEngine::Event event) {
  MEDIA_PLAY_EventCallback callback;
  void* user;
  {
    std::lock_guard lock(mutex_);
    callback = eventCallback_;
    user = eventUser_;
  }
  if (callback) callback(id_, event, user);
}

int MediaPlayPort::inputData(const std::uint8_t* buffer, std::uint32_t size) {
  ShflFraming::Frame frame;
  const bool parsed = ShflFraming::parse(buffer, size, frame);
  std::shared_ptr<MediaPlayEngine> engine;
  {
    std::lock_guard lock(mutex_);
    if (!open_) return kMediaPlayNotOpen;
    if (!parsed) {
      ++stats_.refusedFrames;
      return kMediaPlayBadArgument;
    }
    if (frame.type == ShflFraming::kAudio) {
      // Nothing plays sound here; audio is counted so that its arrival can be seen.
      ++stats_.audioFrames;
      return kMediaPlayOk;
    }
    ++stats_.videoFrames;
    if (frame.hasInfo) {
      stats_.lastFourCc = frame.fourCc;
      stats_.lastWidth = frame.width;
      stats_.lastHeight = frame.height;
    }
    engine = engine_;
  }
  if (!engine) return kMediaPlayOk;
  MediaPlayEngine::VideoFrame video;
  video.fourCc = frame.hasInfo ? frame.fourCc : 0;
  video.data = frame.payload;
  video.length = frame.payloadLength;
  video.width = frame.width;
  video.height = frame.height;
  video.keyFrame = frame.hasInfo;
  video.fileTime = frame.fileTime;
  if (engine->inputVideo(video)) return kMediaPlayOk;
  std::lock_guard lock(mutex_);
  ++stats_.refusedFrames;
  return kMediaPlayRefused;
}

int MediaPlayPort::refresh() {
  std::shared_ptr<MediaPlayEngine> engine;
  {
    std::lock_guard lock(mutex_);
    engine = engine_;
  }
  if (engine) engine->refresh();
  return kMediaPlayOk;
}

int MediaPlayPort::stats(MEDIA_PLAY_STATS* out) const {
  if (!out) return kMediaPlayBadArgument;
  std::lock_guard lock(mutex_);
  *out = stats_;
  return kMediaPlayOk;
}

void MediaPlayPort::onPicture(const MediaPlayEngine::Picture& picture) {
  MEDIA_PLAY_DisplayCallback display;
  void* displayUser;
  MEDIA_PLAY_DrawCallback draw;
  void* drawUser;
  std::uintptr_t window;
  std::uint32_t number;
  std::uint32_t fourCc;
  {
    std::lock_guard lock(mutex_);
    display = displayCallback_;
    displayUser = displayUser_;
    draw = drawCallback_;
    drawUser = drawUser_;
    window = window_;
    number = ++pictures_;
    fourCc = stats_.lastFourCc;
  }
  if (window && draw) draw(id_, nullptr, drawUser);
  if (!display) return;
  const MEDIA_PLAY_PICTURE shown{picture.data,
                                 static_cast<std::int32_t>(picture.length),
                                 static_cast<std::int32_t>(picture.width),
                                 static_cast<std::int32_t>(picture.height),
                                 kPictureFourCc,
                                 0};
  const MEDIA_PLAY_FRAME_INFO info{picture.width, picture.height, fourCc, number, picture.fileTime};
  display(id_, &shown, &info, displayUser);
}
