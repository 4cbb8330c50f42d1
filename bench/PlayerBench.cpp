// 1080p30 and 2160p30 H.264 clips, made at run time by the ffmpeg tool, fed at their frame rate
// through the player and its renderer to the preview view on the offscreen platform: pictures
// painted per second, frames that never reached the view, and the latency from the decoded
// picture's hand-over to the renderer until the view painted it (p50, p95). Goals: no frame lost
// ("presented ratio" 1) and a p95 under two frame times ("latency budget ratio" = p95 over two
// frame times, below 1).
#include <QApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "BenchSupport.h"
#include "app/preview/CWaitDlg.h"
#include "app/preview/VideoView.h"
#include "preview/player/AVPlayer.h"
#include "preview/player/AccessUnitSplitter.h"

namespace {

constexpr int kFrames = 300;
constexpr int kRate = 30;
constexpr int kViewWidth = 1280;
constexpr int kViewHeight = 720;
// After the last frame went in, how long the view may take to paint what is still on its way.
constexpr qint64 kDrainMs = 3000;
// Frames fed after the clip, from its start again, so that the decoder gives out the last
// pictures of the clip it still holds for its frame threads; their pictures are not counted.
constexpr std::size_t kTailFrames = 15;

struct Clip {
  const char* name;
  int width;
  int height;
};

bool makeClip(const Clip& clip, const std::string& file) {
  std::string command = "ffmpeg -hide_banner -loglevel error -nostdin -y -f lavfi -i testsrc=size=";
  command.append(std::to_string(clip.width)).append("x").append(std::to_string(clip.height));
  command.append(":rate=").append(std::to_string(kRate)).append(" -frames:v ").append(std::to_string(kFrames));
  command.append(" -pix_fmt yuv420p -c:v libx264 -preset ultrafast -g ").append(std::to_string(kRate));
  command.append(" -f h264 ").append(file).append(" >/dev/null 2>&1");
  return std::system(command.c_str()) == 0 && std::filesystem::exists(file) && std::filesystem::file_size(file) > 0;
}

double percentile(std::vector<double> values, double fraction) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const auto index = static_cast<std::size_t>(fraction * static_cast<double>(values.size() - 1) + 0.5);
  return values[std::min(index, values.size() - 1)];
}

std::int64_t steadyNowNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

void runClip(const Clip& clip, const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const auto units = AccessUnitSplitter::split(AccessUnitSplitter::Codec::kH264, bytes.data(), bytes.size());

  VideoView view;
  view.resize(kViewWidth, kViewHeight);
  view.show();
  QCoreApplication::processEvents();
  std::vector<double> latenciesMs;
  // From the frame's hand-over to the player: adds the decoder's frame threads, which hold a few
  // frames (shown for what the viewer sees; no goal).
  std::vector<double> endToEndMs;
  std::vector<std::atomic<std::int64_t>> fedAtNs(units.size() + kTailFrames);
  std::vector<bool> seen(units.size(), false);
  int painted = 0;
  std::int64_t firstPaintNs = 0;
  std::int64_t lastPaintNs = 0;
  QObject::connect(&view, &VideoView::framePainted, [&](const PresentInfo& info) {
    if (info.timeMicroseconds >= seen.size() || seen[info.timeMicroseconds]) return;
    seen[info.timeMicroseconds] = true;
    ++painted;
    lastPaintNs = steadyNowNs();
    if (!firstPaintNs) firstPaintNs = lastPaintNs;
    latenciesMs.push_back(static_cast<double>(lastPaintNs - info.queuedAtNs) / 1e6);
    endToEndMs.push_back(static_cast<double>(lastPaintNs - fedAtNs[info.timeMicroseconds]) / 1e6);
  });

  AVPlayer player;
  player.init(static_cast<std::uintptr_t>(view.winId()), RECT{0, 0, kViewWidth, kViewHeight});
  player.setChannelCount(1).start();

  std::atomic<bool> fed{false};
  std::thread receiver([&] {
    const auto start = std::chrono::steady_clock::now();
    const auto period = std::chrono::nanoseconds(1000000000LL / kRate);
    for (std::size_t i = 0; i < units.size() + kTailFrames; ++i) {
      std::this_thread::sleep_until(start + period * static_cast<long>(i));
      const auto& unit = units[i % units.size()];
      PlayerFrameInfo info;
      info.keyFrame = unit.keyFrame ? 1 : 0;
      info.decodeType = 1;
      info.width = static_cast<std::uint32_t>(clip.width);
      info.height = static_cast<std::uint32_t>(clip.height);
      info.timeMicroseconds = i;  // names the frame whose picture the view paints
      info.data = bytes.data() + unit.offset;
      info.dataLength = static_cast<std::uint32_t>(unit.length);
      fedAtNs[i] = steadyNowNs();
      player.inputFrame(&info, -1);
    }
    fed = true;
  });
  QElapsedTimer drain;
  while (true) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    if (!fed) continue;
    if (!drain.isValid()) drain.start();
    if (painted >= static_cast<int>(units.size()) || drain.elapsed() > kDrainMs) break;
  }
  const double seconds = static_cast<double>(lastPaintNs - firstPaintNs) / 1e9;
  receiver.join();
  player.stop();

  const std::string name = std::string(clip.name);
  const double frameMs = 1000.0 / kRate;
  const double p95 = percentile(latenciesMs, 0.95);
  benchsupport::figure(name + " frames fed", static_cast<double>(units.size()), "frames");
  benchsupport::figure(name + " frames presented", painted, "frames");
  benchsupport::figure(name + " frames dropped", static_cast<double>(units.size()) - painted, "frames");
  benchsupport::figure(name + " presented per second", seconds > 0 ? (painted - 1) / seconds : 0, "fps");
  benchsupport::figure(name + " decode-to-present p50", percentile(latenciesMs, 0.5), "ms");
  benchsupport::figure(name + " decode-to-present p95", p95, "ms");
  benchsupport::figure(name + " receive-to-present p50", percentile(endToEndMs, 0.5), "ms");
  benchsupport::ratio(name + " presented", painted, static_cast<double>(units.size()));
  benchsupport::ratio(name + " latency budget", p95, 2 * frameMs);
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  char pattern[] = "/tmp/movanta-player-bench-XXXXXX";
  if (!mkdtemp(pattern)) return 1;
  const std::filesystem::path dir = pattern;
  const Clip clips[] = {{"h264_1080p30", 1920, 1080}, {"h264_2160p30", 3840, 2160}};
  int status = 0;
  for (const Clip& clip : clips) {
    const std::string file = (dir / (std::string(clip.name) + ".es")).string();
    if (!makeClip(clip, file)) {
      std::fprintf(stderr, "%s: ffmpeg did not make the clip\n", clip.name);
      status = 1;
      continue;
    }
    runClip(clip, file);
  }
  std::filesystem::remove_all(dir);
  return status;
}
