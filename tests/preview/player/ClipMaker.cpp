/*
 * Runs the ffmpeg program to make small clips and hands them back as frames in memory. makeStream
 * and makeJpegFrames both build a synthetic source with rateArgument, run it through runFfmpeg and
 * write into the temporary folder held by dir_. A stream file then goes to splitStream, and
 * inputRecord wraps each resulting frame for a decoder. referencePlanes lets ffmpeg decode the
 * same file, so a test has pixels to compare with. When ffmpeg fails, the result is empty and the
 * text is in *error.
 */
#include "player/ClipMaker.h"

#include <chrono>

#include "TestSupport.h"

namespace {

constexpr auto kFfmpegLimit = std::chrono::seconds(60);

// Anything but "testsrc" is taken as a colour: "0x202020" at 64 x 48 gives
// "color=c=0x202020:size=64x48:rate=25".
std::string rateArgument(const std::string& source, int width, int height) {
  const std::string size = std::to_string(width) + "x" + std::to_string(height);
  if (source == "testsrc") return "testsrc=size=" + size + ":rate=25";
  return "color=c=" + source + ":size=" + size + ":rate=25";
}

// Takes the arguments by value because the common options go in front of them. -y overwrites a
// file left under the same name instead of asking. error may be null, and success leaves its old
// text in place.
int runFfmpeg(std::vector<std::string> arguments, std::string* error) {
  arguments.insert(arguments.begin(), {"ffmpeg", "-hide_banner", "-loglevel", "error", "-nostdin", "-y"});
  std::string output;
  const int code = testsupport::runProgram(arguments, &output, kFfmpegLimit);
  if (code != 0 && error) *error = "ffmpeg failed (" + std::to_string(code) + "): " + output;
  return code;
}

}  // namespace

ClipMaker::ClipMaker() = default;

std::string ClipMaker::path(const std::string& name) const {
  return dir_.filePath(QString::fromStdString(name)).toStdString();
}

std::string ClipMaker::makeStream(const std::string& name, std::uint32_t decodeType, const std::string& source,
                                  int width, int height, int frames, int keyInterval, std::string* error) {
  const std::string file = path(name);
  const std::string key = std::to_string(keyInterval);
  // -bf 0 turns B-frames off, so frames are stored in the order they are shown and picture i
  // belongs to frame i.
  std::vector<std::string> arguments = {
      "-f",      "lavfi", "-i", rateArgument(source, width, height), "-frames:v", std::to_string(frames), "-pix_fmt",
      "yuv420p", "-bf",   "0"};
  // Equal keyint and min-keyint with scenecut off pin the key frames: interval 3 over 9 frames
  // puts them at 0, 3 and 6. repeat-headers writes the parameter sets at each of them, so decoding
  // can begin at a later one. Any type other than H.265 takes the H.264 branch.
  if (decodeType == kDecodeTypeH265) {
    arguments.insert(arguments.end(), {"-c:v", "libx265", "-x265-params",
                                       "log-level=error:keyint=" + key + ":min-keyint=" + key +
                                           ":scenecut=0:open-gop=0:repeat-headers=1",
                                       "-f", "hevc", file});
  } else {
    arguments.insert(arguments.end(),
                     {"-c:v", "libx264", "-x264-params",
                      "keyint=" + key + ":min-keyint=" + key + ":scenecut=0:repeat-headers=1", "-f", "h264", file});
  }
  return runFfmpeg(arguments, error) == 0 ? file : std::string();
}

std::vector<ClipMaker::Frame> ClipMaker::makeJpegFrames(const std::string& name, const std::string& colour, int width,
                                                        int height, int frames, const std::string& pixelFormat,
                                                        std::string* error) {
  const std::string pattern = path(name + "%02d.jpg");
  std::vector<Frame> result;
  if (runFfmpeg({"-f", "lavfi", "-i", rateArgument(colour, width, height), "-frames:v", std::to_string(frames),
                 "-pix_fmt", pixelFormat, "-c:v", "mjpeg", "-q:v", "2", "-f", "image2", pattern},
                error) != 0) {
    return result;
  }
  // ffmpeg numbers image files from 1, so the first picture is name01.jpg.
  for (int i = 1; i <= frames; ++i) {
    char suffix[16];
    std::snprintf(suffix, sizeof(suffix), "%02d.jpg", i);
    const std::string content = testsupport::readFile(path(name + suffix));
    result.push_back({std::vector<std::uint8_t>(content.begin(), content.end()), true});
  }
  return result;
}

std::vector<ClipMaker::Frame> ClipMaker::splitStream(const std::string& file, std::uint32_t decodeType) {
  const std::string content = testsupport::readFile(file);
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(content.data());
  const auto codec =
      decodeType == kDecodeTypeH265 ? AccessUnitSplitter::Codec::kH265 : AccessUnitSplitter::Codec::kH264;
  std::vector<Frame> frames;
  // Units are offsets into content, so the bytes are copied out before it goes away.
  for (const AccessUnitSplitter::Unit& unit : AccessUnitSplitter::split(codec, bytes, content.size())) {
    frames.push_back(
        {std::vector<std::uint8_t>(bytes + unit.offset, bytes + unit.offset + unit.length), unit.keyFrame});
  }
  return frames;
}

// No pixel format is asked for, so the plane sizes follow the file: 64 x 48 in 4:2:0 gives 3072 +
// 2 * 768 = 4608 bytes.
std::vector<std::uint8_t> ClipMaker::referencePlanes(const std::string& file, std::string* error) {
  const std::string raw = file + ".raw";
  if (runFfmpeg({"-i", file, "-frames:v", "1", "-f", "rawvideo", raw}, error) != 0) return {};
  const std::string content = testsupport::readFile(raw);
  return std::vector<std::uint8_t>(content.begin(), content.end());
}

// The record only points at the frame's bytes, so the frame must outlive it. index travels in
// headerWord64, by which tests match pictures to frames.
_input_frameInfo ClipMaker::inputRecord(const Frame& frame, std::uint32_t decodeType, std::uint64_t index) {
  _input_frameInfo record;
  record.frameKind = kFrameKindVideo;
  record.keyFrame = frame.keyFrame ? 1 : 0;
  record.dataLength = static_cast<std::uint32_t>(frame.data.size());
  record.headerWord64 = index;
  record.decodeType = decodeType;
  record.data = frame.data.data();
  return record;
}
