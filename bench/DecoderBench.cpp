// Decodes and converts 1080p and 2160p H.264 and H.265 clips, made at run time by the ffmpeg
// tool, through the player's decoder, beside a bare libavcodec loop in this process doing the
// same decode (slice threads, low delay, the same thread count) and the same packing to YUY2 on
// the same band helpers, each picture packing while the next packet decodes. Both sides are timed from the codec's
// opening to the last picture; the clips are long enough that the start-up (to the first picture) stays under 2% of
// that, which the bench prints. Goal: at least 0.9 of the bare loop's frame rate.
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
#include "preview/player/LibavPlanarPicture.h"
#include "preview/player/PictureBandWorkers.h"
#include "preview/player/PlanarToYuy2.h"
#include "preview/player/VideoDecoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
}

namespace {

// As the player's codec packs a picture.
constexpr int kPackBands = 4;
constexpr unsigned kMaxThreads = 8;
// Each side runs this many times, alternating, and keeps its best: the machine is shared, and a
// burst of other work during one run says nothing about either decoder.
constexpr int kRounds = 3;

struct Clip {
  const char* name;  // as printed: "h264 1080p"
  std::uint32_t decodeType;
  int width;
  int height;
  int frames;  // enough that the start-up stays under 2% of the decode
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
                                : "-c:v libx264 -preset ultrafast -x264-params slices=8 -f h264";
  std::string command = "ffmpeg -hide_banner -loglevel error -nostdin -y -f lavfi -i testsrc=size=";
  command.append(size).append(":rate=25 -frames:v ").append(std::to_string(clip.frames));
  command.append(" -pix_fmt yuv420p ").append(codec).append(" ").append(file);
  run(command);
  return std::filesystem::exists(file) && std::filesystem::file_size(file) > 0;
}

struct Timing {
  double fps = 0;
  double startupShare = 0;  // time to the first picture over the whole time
};

std::vector<std::uint8_t> readFile(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  return std::vector<std::uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::vector<AccessUnitSplitter::Unit> unitsOf(const std::vector<std::uint8_t>& bytes, const Clip& clip) {
  const auto codec =
      clip.decodeType == kDecodeTypeH265 ? AccessUnitSplitter::Codec::kH265 : AccessUnitSplitter::Codec::kH264;
  return AccessUnitSplitter::split(codec, bytes.data(), bytes.size());
}

// libavcodec alone: the same decoder settings, each picture packed to YUY2 on the band helpers.
Timing bareFps(const std::string& file, const Clip& clip, unsigned threads, int* pictures) {
  const std::vector<std::uint8_t> bytes = readFile(file);
  const auto units = unitsOf(bytes, clip);
  *pictures = 0;
  PictureBandWorkers packers(kPackBands);
  std::vector<std::uint8_t> padded;
  std::vector<std::uint8_t> packed;
  const auto start = std::chrono::steady_clock::now();
  std::chrono::steady_clock::time_point first{};
  const AVCodec* codec = avcodec_find_decoder(clip.decodeType == kDecodeTypeH265 ? AV_CODEC_ID_HEVC : AV_CODEC_ID_H264);
  AVCodecContext* context = avcodec_alloc_context3(codec);
  context->thread_count = static_cast<int>(threads);
  context->thread_type = FF_THREAD_SLICE;
  context->flags |= AV_CODEC_FLAG_LOW_DELAY;
  if (avcodec_open2(context, codec, nullptr) < 0) {
    avcodec_free_context(&context);
    return {};
  }
  AVPacket* packet = av_packet_alloc();
  AVFrame* frame = av_frame_alloc();
  // As the player's codec does: a picture packs on the helpers while the next packet decodes.
  AVFrame* packing = av_frame_alloc();
  bool packingPending = false;
  PlanarToYuy2::Picture planar;
  auto finishPacking = [&] {
    if (!packingPending) return;
    packers.wait();
    av_frame_unref(packing);
    packingPending = false;
    if (++*pictures == 1) first = std::chrono::steady_clock::now();
  };
  auto takePictures = [&] {
    while (avcodec_receive_frame(context, frame) >= 0) {
      finishPacking();
      av_frame_move_ref(packing, frame);
      planar = planarPictureOf(*packing, 1);
      packed.resize(PlanarToYuy2::outputSize(packing->width, packing->height));
      std::uint8_t* target = packed.data();
      packers.start(
          [&planar, target](int band, int bandCount) { PlanarToYuy2::convertBand(planar, target, band, bandCount); });
      packingPending = true;
    }
  };
  for (const auto& unit : units) {
    padded.assign(bytes.begin() + static_cast<std::ptrdiff_t>(unit.offset),
                  bytes.begin() + static_cast<std::ptrdiff_t>(unit.offset + unit.length));
    padded.resize(unit.length + AV_INPUT_BUFFER_PADDING_SIZE, 0);
    packet->data = padded.data();
    packet->size = static_cast<int>(unit.length);
    avcodec_send_packet(context, packet);
    takePictures();
  }
  avcodec_send_packet(context, nullptr);
  takePictures();
  finishPacking();
  const auto end = std::chrono::steady_clock::now();
  av_frame_free(&packing);
  av_frame_free(&frame);
  packet->data = nullptr;
  packet->size = 0;
  av_packet_free(&packet);
  avcodec_free_context(&context);
  const double seconds = std::chrono::duration<double>(end - start).count();
  Timing timing;
  timing.fps = seconds > 0 ? *pictures / seconds : 0;
  timing.startupShare = seconds > 0 ? std::chrono::duration<double>(first - start).count() / seconds : 0;
  return timing;
}

Timing decoderFps(const std::string& file, const Clip& clip, unsigned threads, int* pictures) {
  const std::vector<std::uint8_t> bytes = readFile(file);
  const auto units = unitsOf(bytes, clip);
  VideoDecoder decoder;
  decoder.setRendererTakesYuy2(true);
  decoder.setDecodeThreads(static_cast<int>(threads));
  _decode_frameInfo out;
  *pictures = 0;
  const auto start = std::chrono::steady_clock::now();
  std::chrono::steady_clock::time_point first{};
  auto took = [&] {
    if (++*pictures == 1) first = std::chrono::steady_clock::now();
  };
  // The player's decode thread with a backlog: one frame always waits behind the one decoding.
  for (const auto& unit : units) {
    _input_frameInfo record;
    record.keyFrame = unit.keyFrame ? 1 : 0;
    record.decodeType = clip.decodeType;
    record.data = bytes.data() + unit.offset;
    record.dataLength = static_cast<std::uint32_t>(unit.length);
    decoder.inputFrame(&record);
    while (decoder.queuedFrames() > 1) {
      if (decoder.decodeNext(&out)) took();
    }
  }
  while (decoder.hasPendingWork()) {
    if (decoder.decodeNext(&out)) took();
  }
  while (decoder.drain(&out)) took();
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  Timing timing;
  timing.fps = seconds > 0 ? *pictures / seconds : 0;
  timing.startupShare = seconds > 0 ? std::chrono::duration<double>(first - start).count() / seconds : 0;
  return timing;
}

}  // namespace

int main() {
  const unsigned threads = std::clamp(std::thread::hardware_concurrency(), 1u, kMaxThreads);
  char pattern[] = "/tmp/movanta-decoder-bench-XXXXXX";
  if (!mkdtemp(pattern)) return 1;
  const std::filesystem::path dir = pattern;
  benchsupport::figure("decode threads", threads, "threads");
  const Clip clips[] = {{"h264 1080p", 1, 1920, 1080, 4000},
                        {"h264 2160p", 1, 3840, 2160, 2400},
                        {"h265 1080p", kDecodeTypeH265, 1920, 1080, 900},
                        {"h265 2160p", kDecodeTypeH265, 3840, 2160, 900}};
  int status = 0;
  for (const Clip& clip : clips) {
    std::string base = clip.name;
    std::replace(base.begin(), base.end(), ' ', '_');
    const std::string file = (dir / (base + ".es")).string();
    if (!makeClip(clip, file)) {
      std::fprintf(stderr, "%s: ffmpeg did not make the clip\n", clip.name);
      status = 1;
      continue;
    }
    Timing baseline;
    Timing ours;
    int pictures = 0;
    int barePictures = 0;
    for (int round = 0; round < kRounds; ++round) {
      const Timing bare = bareFps(file, clip, threads, &barePictures);
      if (bare.fps > baseline.fps) baseline = bare;
      const Timing own = decoderFps(file, clip, threads, &pictures);
      if (own.fps > ours.fps) ours = own;
    }
    const std::string name = std::string("decode ") + clip.name;
    benchsupport::figure(name + " decode+convert", ours.fps, "fps");
    benchsupport::figure(name + " pictures", pictures, "frames");
    benchsupport::figure(name + " bare libavcodec", baseline.fps, "fps");
    benchsupport::figure(name + " bare libavcodec pictures", barePictures, "frames");
    benchsupport::figure(name + " start-up share", 100.0 * std::max(ours.startupShare, baseline.startupShare), "%");
    benchsupport::ratio(name + " vs bare libavcodec", ours.fps, baseline.fps);
    std::filesystem::remove(file);
  }
  std::filesystem::remove_all(dir);
  return status;
}
