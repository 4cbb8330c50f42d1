#include "preview/session/CDeviceManager.h"

#include <QColor>
#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <QString>
#include <chrono>
#include <cstring>
#include <thread>

#include "device/http/DeviceApi.h"
#include "device/manager/DeviceAddress.h"
#include "device/manager/DeviceManager.h"
#include "log/LogObject.h"
#include "platform/mediaplay/MediaPlay.h"
#include "platform/search/DrelixSearch.h"
#include "preview/player/AVPlayer.h"
#include "preview/player/PictureLimits.h"
#include "preview/render/RenderRecords.h"
#include "preview/rtsp/CRtspClient.h"
#include "preview/rtsp/DecoderPlayEngine.h"
#include "preview/session/PlayerFrameSink.h"

namespace {

void copyText(char* out, std::size_t size, const char* text) {
  if (!text) return;
  std::strncpy(out, text, size - 1);
  out[size - 1] = '\0';
}

// The result told while no player stands behind the manager.
constexpr std::int32_t kPreviewConnectFail = 5;
// Preview results.
constexpr std::int32_t kPreviewStarted = 1;
constexpr std::int32_t kPreviewWrongLogin = 6;
constexpr std::int32_t kPreviewStartFailed = 9;
// The stream the framed preview shows.
constexpr int kFramedPreviewStream = 1;

}  // namespace

CDeviceManager* CDeviceManager::GetInstance() {
  // Never destroyed: observers and worker threads may still reach it while the process ends.
  static CDeviceManager* const instance = new CDeviceManager;
  return instance;
}

CDeviceManager::CDeviceManager()
    : rtsp_(std::make_unique<CRtspClient>()),
      player_(std::make_unique<AVPlayer>()),
      frameSink_(std::make_unique<PlayerFrameSink>(*player_)) {
  // The playback library decodes with the player's decoder.
  MEDIA_PLAY_SetEngineFactory(DecoderPlayEngine::factory());
  player_->setDrawCallback([this](QPainter* painter, const RECT& rect) { DrawOverlayText(painter, rect); });
  rtsp_->parser().player().setEventHandler([this](const MV_INTERACTION_DEF::event_notify_param& event) {
    if (event.event == MediaPlayEngine::kEventPictureTooLarge) onStreamRefused();
  });
}

void CDeviceManager::onStreamRefused() {
  std::string mac;
  std::string ip;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    mac = previewMac_;
    ip = previewIp_;
  }
  const PictureLimits limits = PictureLimits::current();
  ZYR_LOG(2, "preview of %s ended: its picture is larger than the largest this program decodes (%u x %u)", mac.c_str(),
          limits.maxWidth, limits.maxHeight);
  notify(MOVANTA::kCfgPreviewResult, mac.c_str(), ip.c_str(), true, kPreviewStartFailed);
}

void CDeviceManager::setOverlayText(const std::wstring& text) {
  std::lock_guard<std::mutex> lock(overlayMutex_);
  overlayText_ = text;
}

void CDeviceManager::DrawOverlayText(QPainter* painter, const RECT& rect) {
  std::wstring text;
  {
    std::lock_guard<std::mutex> lock(overlayMutex_);
    text = overlayText_;
  }
  if (text.empty() || !painter) return;
  QFont font(QStringLiteral("Arial"));
  font.setStyleHint(QFont::SansSerif);  // the Swiss family where Arial is missing
  font.setPixelSize(kOverlayFontPixels);
  font.setBold(true);
  const QString shown = QString::fromStdWString(text);
  painter->save();
  painter->setFont(font);
  painter->setPen(QColor(255, 255, 255));
  painter->setBrush(Qt::NoBrush);
  painter->setBackgroundMode(Qt::TransparentMode);
  const QFontMetrics metrics(font);
  const int textWidth = metrics.horizontalAdvance(shown);
  const int textHeight = metrics.height();
  const int x = rect.left + (rect.width() - textWidth) / 2;
  const int y = rect.top + (rect.height() - textHeight) / 2;
  painter->drawText(x, y + metrics.ascent(), shown);
  painter->restore();
}

void CDeviceManager::setStartPause(std::function<void()> pause) {
  std::lock_guard<std::mutex> lock(mutex_);
  startPause_ = std::move(pause);
}

CDeviceManager::~CDeviceManager() = default;

void CDeviceManager::setRtspPort(std::uint16_t port) {
  std::lock_guard<std::mutex> lock(mutex_);
  rtspPort_ = port;
}

std::shared_ptr<SessionOperations> CDeviceManager::operations() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return operations_;
}

void CDeviceManager::setOperations(std::shared_ptr<SessionOperations> operations) {
  std::lock_guard<std::mutex> lock(mutex_);
  operations_ = std::move(operations);
}

void CDeviceManager::StartPreview(const MOVANTA::DEVICE_LOGIN_INFO& info, bool rtsp) {
  if (auto ops = operations()) return ops->StartPreview(info, rtsp);
  // Taken before anything else: a stop from here on, even one during the pause, wins.
  const StartTicket ticket{previewStops_.load(), rtsp_->cancelGeneration()};
  notify(MOVANTA::kCfgPreviewStarting, info.mac.c_str(), info.ip2.c_str(), false, 0);
  std::function<void()> pause;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    pause = startPause_;
  }
  if (pause) {
    pause();
  } else {
    std::this_thread::sleep_for(std::chrono::milliseconds(kPreviewStartPauseMs));
  }
  std::int32_t status = kPreviewStartFailed;
  if (previewStops_.load() == ticket.stops)
    status = rtsp ? startRtspPreview(info, ticket) : startFramedPreview(info, ticket);
  notify(MOVANTA::kCfgPreviewResult, info.mac.c_str(), info.ip2.c_str(), true, status);
}

std::int32_t CDeviceManager::startRtspPreview(const MOVANTA::DEVICE_LOGIN_INFO& info, const StartTicket& ticket) {
  std::uintptr_t window;
  std::uint16_t port;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    window = playWindow_.window;
    port = rtspPort_;
  }
  std::lock_guard<std::mutex> preview(previewMutex_);
  if (previewStops_.load() != ticket.stops) return kPreviewStartFailed;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    previewMac_ = info.mac;
    previewIp_ = info.ip2;
  }
  rtsp_->Connect(info.user, info.password, info.ip, port, window);
  const CRtspClient::StartResult result = rtsp_->Start(1, ticket.rtspGeneration);
  {
    std::lock_guard<std::mutex> lock(mutex_);
    previewing_ = result == CRtspClient::StartResult::kStarted;
  }
  switch (result) {
    case CRtspClient::StartResult::kStarted:
      ZYR_LOG(1, "preview of %s started", info.mac.c_str());
      return kPreviewStarted;
    case CRtspClient::StartResult::kAuthFailed:
      ZYR_LOG(2, "preview of %s: user or password refused", info.mac.c_str());
      return kPreviewWrongLogin;
    case CRtspClient::StartResult::kHandshakeTimeout:
      ZYR_LOG(2, "preview of %s: the camera did not answer in time", info.mac.c_str());
      return kPreviewStartFailed;
    default:
      ZYR_LOG(2, "preview of %s did not start", info.mac.c_str());
      return kPreviewStartFailed;
  }
}

std::int32_t CDeviceManager::startFramedPreview(const MOVANTA::DEVICE_LOGIN_INFO& info, const StartTicket& ticket) {
  const std::uint64_t stops = ticket.stops;
  // The login runs outside the preview lock, so a stop meanwhile never waits for its connect.
  DeviceSlot device;
  LinkSlot link;
  int status = kPreviewConnectFail;
  Greeting greeting{};
  if (!CreateDevice(device, link, info, status, greeting)) return status;
  std::lock_guard<std::mutex> preview(previewMutex_);
  if (previewStops_.load() != stops) {
    CloseDevice(device, link);
    return kPreviewStartFailed;
  }
  player_->stop().setChannelCount(1).start();
  device->SetFrameSink(frameSink_.get());
  const bool started = device->StartLiveStream(kFramedPreviewStream);
  {
    std::lock_guard<std::mutex> lock(mutex_);
    previewDevice_ = std::move(device);
    previewLink_ = std::move(link);
    previewing_ = started;
  }
  ZYR_LOG(started ? 1 : 2, "framed preview of %s %s", info.mac.c_str(), started ? "started" : "did not start");
  return started ? kPreviewStarted : kPreviewStartFailed;
}

void CDeviceManager::stopFramedPreview() {
  ++previewStops_;
  std::lock_guard<std::mutex> preview(previewMutex_);
  DeviceSlot device;
  LinkSlot link;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    device = std::move(previewDevice_);
    link = std::move(previewLink_);
  }
  if (device && device->HasDevice()) {
    device->StopLiveStream(kFramedPreviewStream);
    device->SetFrameSink(nullptr);
  }
  CloseDevice(device, link);
  player_->stop();
}

void CDeviceManager::stopRtspPreview() {
  // A start under way gives up at once; the lock below is then never held for long.
  rtsp_->cancel();
  std::lock_guard<std::mutex> preview(previewMutex_);
  rtsp_->Stop();
  rtsp_->Close();
}

void CDeviceManager::setUpgradeType(int type) {
  std::lock_guard<std::mutex> lock(mutex_);
  upgradeType_ = type;
}

int CDeviceManager::upgradeType() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return upgradeType_;
}

void CDeviceManager::setUpgradeStallLimit(std::chrono::milliseconds limit) {
  std::lock_guard<std::mutex> lock(mutex_);
  upgradeStallLimit_ = limit;
}

std::chrono::milliseconds CDeviceManager::upgradeStallLimit() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return upgradeStallLimit_;
}

void CDeviceManager::cancelStarts() {
  ++previewStops_;
  rtsp_->cancel();
}

void CDeviceManager::StopPreview() {
  if (auto ops = operations()) return ops->StopPreview();
  // Whichever path is starting gives up first, so neither stop below waits for it.
  cancelStarts();
  stopFramedPreview();
  stopRtspPreview();
  {
    std::lock_guard<std::mutex> lock(mutex_);
    previewing_ = false;
  }
  notify(MOVANTA::kCfgPreviewStopped, "", "", false, 0);
}

void CDeviceManager::ShutdownPreview() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (shutDown_) return;
    shutDown_ = true;
  }
  // A stop like any other: a start under way or still to come gives up, and the player is stopped
  // under the preview lock, never beside a start.
  cancelStarts();
  {
    std::lock_guard<std::mutex> preview(previewMutex_);
    player_->stop();
    player_->resetWindow();
  }
  stopRtspPreview();
  ZYR_LOG(1, "preview shut down");
}

void CDeviceManager::SetPlayWindow(std::uintptr_t window, int left, int top, int width, int height) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    playWindow_ = PlayWindow{window, left, top, width, height};
  }
  RECT rect;
  rect.left = left;
  rect.top = top;
  rect.right = left + width;
  rect.bottom = top + height;
  player_->init(window, rect);
}

void CDeviceManager::notify(std::int32_t kind, const char* mac, const char* ip, bool hasValue, std::int32_t value) {
  MOVANTA::CFG_BLOCK_DATA data;
  data.kind = kind;
  copyText(data.mac, sizeof data.mac, mac);
  copyText(data.ip, sizeof data.ip, ip);
  data.dataLength = hasValue ? static_cast<std::int32_t>(sizeof value) : 0;
  data.value = hasValue ? value : 0;
  NotifyObservers(data);
}
