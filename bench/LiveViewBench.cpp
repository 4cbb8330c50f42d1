// The live view through the whole real path at 1080p30 and 2160p30: GStreamer's RTSP server (the
// simulator's live-view program) -> the RTSP client -> RTP -> the playback layer and decoder ->
// the preview view on the offscreen platform, which paints it. For MOVANTA_BENCH_SECONDS (20
// unless set) each, after a warm-up. Arrival is the hand-over of the whole access unit by the
// depacketizer; paint is the view's paint of its picture. Frames the peer sent are counted from
// the RTP times of the units (90 kHz at 30 per second), so a unit lost on the way counts as
// dropped as much as a picture the view never painted.
#include <QApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "SimRtspServer.h"
#include "app/preview/CWaitDlg.h"
#include "app/preview/VideoView.h"
#include "platform/mediaplay/MediaPlay.h"
#include "platform/mediaplay/ShflFraming.h"
#include "preview/rtsp/CRtspClient.h"
#include "preview/rtsp/DecoderPlayEngine.h"

namespace {

constexpr int kRate = 30;
constexpr std::uint32_t kRtpTicksPerFrame = 90000 / kRate;
constexpr qint64 kWarmUpMs = 3000;
constexpr qint64 kDrainMs = 1000;

struct Case {
  const char* name;
  int width;
  int height;
  int bitrateKbit;
};

double percentile(std::vector<double> values, double fraction) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const auto index = static_cast<std::size_t>(fraction * static_cast<double>(values.size() - 1) + 0.5);
  return values[std::min(index, values.size() - 1)];
}

void runCase(const Case& c, int seconds) {
  SimRtspServer server;
  SimRtspServer::Options options;
  options.width = c.width;
  options.height = c.height;
  options.fps = kRate;
  options.bitrateKbit = c.bitrateKbit;
  std::string error;
  if (!server.start({SimRtspServer::Listener{}}, options, &error)) {
    std::printf("%s: error %s\n", c.name, error.c_str());
    return;
  }
  VideoView view;
  view.resize(1280, 720);
  view.show();
  QCoreApplication::processEvents();

  // Arrival times of the measured units by the time their frame carries to the view.
  std::mutex mutex;
  std::atomic<bool> measuring{false};
  // The hand-over times (SHFL file time) that bound the measured units.
  std::atomic<std::uint64_t> measureFrom{~0ull};
  std::atomic<std::uint64_t> measureTo{~0ull};
  std::uint32_t firstRtp = 0;
  std::uint32_t lastRtp = 0;
  bool anyRtp = false;
  std::uint64_t units = 0;
  std::vector<double> latenciesMs;
  std::set<std::uint64_t> painted;
  QObject::connect(&view, &VideoView::framePainted, [&](const PresentInfo& info) {
    const std::uint64_t now = ShflFraming::fileTimeNow();
    std::lock_guard lock(mutex);
    if (info.timeMicroseconds < measureFrom.load() || info.timeMicroseconds > measureTo.load()) return;
    if (!painted.insert(info.timeMicroseconds).second) return;
    latenciesMs.push_back(static_cast<double>(now - info.timeMicroseconds) / 10000.0);
  });

  MEDIA_PLAY_SetEngineFactory(DecoderPlayEngine::factory());
  CRtspClient client;
  // Runs right after the unit's hand-over (and its time stamp) on the packet thread.
  client.parser().setUnitObserver([&](const RtpVideoDepacketizer::AccessUnit& unit) {
    if (!measuring.load()) return;
    std::lock_guard lock(mutex);
    ++units;
    if (!anyRtp) firstRtp = unit.timestamp;
    anyRtp = true;
    lastRtp = unit.timestamp;
  });
  client.Connect("admin", zyr::SecretText(std::string("x")), "127.0.0.1", server.ports().front(),
                 static_cast<std::uintptr_t>(view.winId()));
  client.setTimeouts({1000, 20000, 500});
  if (client.Start(1) != CRtspClient::StartResult::kStarted) {
    std::printf("%s: error the live view did not start\n", c.name);
    MEDIA_PLAY_SetEngineFactory(nullptr);
    return;
  }
  QElapsedTimer timer;
  timer.start();
  while (timer.elapsed() < kWarmUpMs) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  measureFrom.store(ShflFraming::fileTimeNow());
  measuring.store(true);
  timer.restart();
  while (timer.elapsed() < seconds * 1000LL) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  measuring.store(false);
  measureTo.store(ShflFraming::fileTimeNow());
  // The pictures of the last measured units are still on their way.
  timer.restart();
  while (timer.elapsed() < kDrainMs) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  client.Stop();
  client.Close();
  MEDIA_PLAY_SetEngineFactory(nullptr);

  std::lock_guard lock(mutex);
  const double sent = anyRtp ? static_cast<double>((lastRtp - firstRtp) / kRtpTicksPerFrame + 1) : 0;
  const double shown = static_cast<double>(painted.size());
  const double p95 = percentile(latenciesMs, 0.95);
  const std::string n = std::string("live view ") + c.name;
  benchsupport::figure(n + " frames sent", sent, "frames");
  benchsupport::figure(n + " units received", static_cast<double>(units), "frames");
  benchsupport::figure(n + " frames painted", shown, "frames");
  benchsupport::figure(n + " arrival to paint p50", percentile(latenciesMs, 0.5), "ms");
  benchsupport::figure(n + " arrival to paint p95", p95, "ms");
  if (c.height == 2160) {
    std::printf("%s latency ratio: %.4f\n", n.c_str(), p95 / (1000.0 / kRate));
    std::printf("%s dropped: %.0f\n", n.c_str(), std::max(0.0, sent - shown));
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const char* env = std::getenv("MOVANTA_BENCH_SECONDS");
  const int seconds = env ? std::max(1, std::atoi(env)) : 20;
  const Case cases[] = {{"1080p30", 1920, 1080, 6000}, {"2160p30", 3840, 2160, 16000}};
  for (const Case& c : cases) runCase(c, seconds);
  return 0;
}
