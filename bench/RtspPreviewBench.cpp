// A live view through GStreamer's RTSP server (the simulator's live-view program) at 1080p30 and
// 2160p30: the RTSP client, the depacketizer, the playback layer and the decoder, for
// MOVANTA_BENCH_SECONDS (60 unless set) each. Prints the delivered frame rate, the frames lost on
// the way (queue overflows, broken access units, frames the decoder refused), the latency from
// hand-over of an access unit to its decoded picture (p50, p95) and the CPU time of each thread.
// Goal: nothing dropped, p95 under 100 ms.
#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "BenchSupport.h"
#include "SimRtspServer.h"
#include "platform/mediaplay/MediaPlay.h"
#include "platform/mediaplay/ShflFraming.h"
#include "preview/rtsp/CRtspClient.h"
#include "preview/rtsp/DecoderPlayEngine.h"

namespace {

struct Case {
  const char* name;
  int width;
  int height;
  int bitrateKbit;
};

// CPU seconds per thread name of this process.
std::map<std::string, double> threadCpu() {
  std::map<std::string, double> out;
  const double tick = static_cast<double>(sysconf(_SC_CLK_TCK));
  DIR* dir = opendir("/proc/self/task");
  if (!dir) return out;
  while (dirent* entry = readdir(dir)) {
    if (entry->d_name[0] == '.') continue;
    std::ifstream stat(std::string("/proc/self/task/") + entry->d_name + "/stat");
    std::string line;
    std::getline(stat, line);
    const std::size_t open = line.find('('), close = line.rfind(')');
    if (open == std::string::npos || close == std::string::npos) continue;
    const std::string name = line.substr(open + 1, close - open - 1);
    std::vector<std::string> fields;
    std::string field;
    for (std::size_t i = close + 2; i <= line.size(); ++i) {
      if (i == line.size() || line[i] == ' ') {
        fields.push_back(field);
        field.clear();
      } else {
        field.push_back(line[i]);
      }
    }
    // utime and stime are fields 14 and 15 of the line, 12 and 13 behind the name.
    if (fields.size() > 12) out[name] += (std::stod(fields[11]) + std::stod(fields[12])) / tick;
  }
  closedir(dir);
  return out;
}

double percentile(std::vector<double> values, double p) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const std::size_t at = std::min(values.size() - 1, static_cast<std::size_t>(p * static_cast<double>(values.size())));
  return values[at];
}

void runCase(const Case& c, int seconds) {
  SimRtspServer server;
  SimRtspServer::Options options;
  options.width = c.width;
  options.height = c.height;
  options.fps = 30;
  options.bitrateKbit = c.bitrateKbit;
  std::string error;
  if (!server.start({SimRtspServer::Listener{}}, options, &error)) {
    std::printf("%s: error %s\n", c.name, error.c_str());
    return;
  }
  MEDIA_PLAY_SetEngineFactory(DecoderPlayEngine::factory());
  std::mutex mutex;
  std::vector<double> latencies;
  std::atomic<std::uint64_t> pictures{0};
  std::atomic<bool> measuring{false};
  CRtspClient client;
  client.parser().player().setPictureHandler([&](const MEDIA_PLAY_PICTURE&, const MEDIA_PLAY_FRAME_INFO& info) {
    if (!measuring.load()) return;
    const double ms = static_cast<double>(ShflFraming::fileTimeNow() - info.fileTime) / 10000.0;
    ++pictures;
    std::lock_guard lock(mutex);
    latencies.push_back(ms);
  });
  client.Connect("admin", zyr::SecretText(std::string("x")), "127.0.0.1", server.ports().front(), 0);
  client.setTimeouts({1000, 20000, 500});
  if (client.Start(1) != CRtspClient::StartResult::kStarted) {
    std::printf("%s: error the live view did not start\n", c.name);
    return;
  }
  // The first seconds hold the encoder's and the decoder's start-up.
  std::this_thread::sleep_for(std::chrono::seconds(2));
  const auto statsBefore = client.parser().stats();
  MEDIA_PLAY_STATS portBefore{};
  MEDIA_PLAY_GetStats(client.parser().player().port(), &portBefore);
  const auto cpuBefore = threadCpu();
  measuring.store(true);
  const auto begin = std::chrono::steady_clock::now();
  std::this_thread::sleep_for(std::chrono::seconds(seconds));
  measuring.store(false);
  const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
  const auto statsAfter = client.parser().stats();
  MEDIA_PLAY_STATS portAfter{};
  MEDIA_PLAY_GetStats(client.parser().player().port(), &portAfter);
  const auto cpuAfter = threadCpu();
  client.Stop();
  client.Close();
  MEDIA_PLAY_SetEngineFactory(nullptr);

  const std::string n = c.name;
  benchsupport::figure(n + " delivered", static_cast<double>(pictures.load()) / elapsed, "fps");
  benchsupport::figure(n + " access units",
                       static_cast<double>(statsAfter.videoUnits - statsBefore.videoUnits) / elapsed, "fps");
  const double dropped = static_cast<double>((statsAfter.droppedPackets - statsBefore.droppedPackets) +
                                             (statsAfter.droppedUnits - statsBefore.droppedUnits) +
                                             (portAfter.refusedFrames - portBefore.refusedFrames));
  benchsupport::figure(n + " dropped", dropped, "frames");
  std::vector<double> copy;
  {
    std::lock_guard lock(mutex);
    copy = latencies;
  }
  const double p95 = percentile(copy, 0.95);
  benchsupport::figure(n + " latency p50", percentile(copy, 0.50), "ms");
  benchsupport::figure(n + " latency p95", p95, "ms");
  for (const auto& [thread, cpu] : cpuAfter) {
    const auto before = cpuBefore.find(thread);
    const double used = cpu - (before == cpuBefore.end() ? 0 : before->second);
    if (used > 0.005) benchsupport::figure(n + " cpu " + thread, 100.0 * used / elapsed, "%");
  }
  benchsupport::ratio(n + " latency p95 over 100 ms", p95, 100.0);
}

}  // namespace

int main() {
  const char* env = std::getenv("MOVANTA_BENCH_SECONDS");
  const int seconds = env ? std::max(1, std::atoi(env)) : 60;
  const Case cases[] = {{"rtsp 1080p30", 1920, 1080, 6000}, {"rtsp 2160p30", 3840, 2160, 16000}};
  for (const Case& c : cases) runCase(c, seconds);
  return 0;
}
