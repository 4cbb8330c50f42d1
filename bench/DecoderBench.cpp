// Decodes and converts 300-frame 1080p and 2160p H.264 and H.265 clips, made at run time by the
// ffmpeg tool, through the player's decoder, beside `ffmpeg -benchmark` decoding the same clips
// with the same thread count. Goal: at least 0.9 of ffmpeg's frame rate.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "BenchSupport.h"
#include "preview/player/AccessUnitSplitter.h"
#include "preview/player/VideoDecoder.h"

namespace {

constexpr int kFrames = 300;
constexpr unsigned kMaxThreads = 8;
// Each side runs this many times, alternating, and keeps its best: the machine is shared, and a
// burst of other work during one run says nothing about either decoder.
constexpr int kRounds = 3;

struct Clip {
  const char* name;
  std::uint32_t decodeType;
  int width;
  int height;
};

std::string run(const std::string& command) {
  std::string output;
  FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  if (!pipe) return output;
  char buffer[4096];
  while (std::fgets(buffer, sizeof(buffer), pipe)) output += buffer;
  pclose(pipe);
  return output;
}

bool makeClip(const Clip& clip, const std::string& file) {
  std::string size = std::to_string(clip.width);
  size.append("x").append(std::to_string(clip.height));
  const std::string codec = clip.decodeType == kDecodeTypeH265
                                ? "-c:v libx265 -preset ultrafast -x265-params log-level=error -f hevc"
                                : "-c:v libx264 -preset ultrafast -f h264";
  std::string command = "ffmpeg -hide_banner -loglevel error -nostdin -y -f lavfi -i testsrc=size=";
  command.append(size).append(":rate=25 -frames:v ").append(std::to_string(kFrames));
  command.append(" -pix_fmt yuv420p ").append(codec).append(" ").append(file);
  run(command);
  return std::filesystem::exists(file) && std::filesystem::file_size(file) > 0;
}

// Frames per second of `ffmpeg -benchmark` decoding the clip; 0 when it cannot be read.
double ffmpegFps(const std::string& file, unsigned threads) {
  std::string command = "ffmpeg -hide_banner -nostdin -benchmark -threads ";
  command.append(std::to_string(threads)).append(" -i ").append(file).append(" -f null -");
  const std::string output = run(command);
  const auto at = output.rfind("rtime=");
  if (at == std::string::npos) return 0;
  const double seconds = std::atof(output.c_str() + at + 6);
  return seconds > 0 ? kFrames / seconds : 0;
}

double decoderFps(const std::string& file, const Clip& clip, unsigned threads, int* pictures) {
  std::ifstream in(file, std::ios::binary);
  const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const auto codec =
      clip.decodeType == kDecodeTypeH265 ? AccessUnitSplitter::Codec::kH265 : AccessUnitSplitter::Codec::kH264;
  const auto units = AccessUnitSplitter::split(codec, bytes.data(), bytes.size());
  VideoDecoder decoder;
  decoder.setRendererTakesYuy2(true);
  decoder.setDecodeThreads(static_cast<int>(threads));
  _decode_frameInfo out;
  *pictures = 0;
  const auto start = std::chrono::steady_clock::now();
  // The player's decode thread with a backlog: one frame always waits behind the one decoding.
  for (const auto& unit : units) {
    _input_frameInfo record;
    record.keyFrame = unit.keyFrame ? 1 : 0;
    record.decodeType = clip.decodeType;
    record.data = bytes.data() + unit.offset;
    record.dataLength = static_cast<std::uint32_t>(unit.length);
    decoder.inputFrame(&record);
    while (decoder.queuedFrames() > 1) {
      if (decoder.decodeNext(&out)) ++*pictures;
    }
  }
  while (decoder.hasPendingWork()) {
    if (decoder.decodeNext(&out)) ++*pictures;
  }
  while (decoder.drain(&out)) ++*pictures;
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return seconds > 0 ? *pictures / seconds : 0;
}

}  // namespace

int main() {
  const unsigned threads = std::clamp(std::thread::hardware_concurrency(), 1u, kMaxThreads);
  char pattern[] = "/tmp/movanta-decoder-bench-XXXXXX";
  if (!mkdtemp(pattern)) return 1;
  const std::filesystem::path dir = pattern;
  benchsupport::figure("decode threads", threads, "threads");
  const Clip clips[] = {{"h264_1080p", 1, 1920, 1080},
                        {"h264_2160p", 1, 3840, 2160},
                        {"h265_1080p", kDecodeTypeH265, 1920, 1080},
                        {"h265_2160p", kDecodeTypeH265, 3840, 2160}};
  int status = 0;
  for (const Clip& clip : clips) {
    const std::string file = (dir / (std::string(clip.name) + ".es")).string();
    if (!makeClip(clip, file)) {
      std::fprintf(stderr, "%s: ffmpeg did not make the clip\n", clip.name);
      status = 1;
      continue;
    }
    double baseline = 0;
    double ours = 0;
    int pictures = 0;
    for (int round = 0; round < kRounds; ++round) {
      baseline = std::max(baseline, ffmpegFps(file, threads));
      ours = std::max(ours, decoderFps(file, clip, threads, &pictures));
    }
    benchsupport::figure(std::string(clip.name) + " decode+convert", ours, "fps");
    benchsupport::figure(std::string(clip.name) + " pictures", pictures, "frames");
    benchsupport::figure(std::string(clip.name) + " ffmpeg -benchmark", baseline, "fps");
    benchsupport::ratio(clip.name, ours, baseline);
    std::filesystem::remove(file);
  }
  std::filesystem::remove_all(dir);
  return status;
}
