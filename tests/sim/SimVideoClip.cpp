/*
 * Runs a GStreamer pipeline that writes a test clip to a temporary directory, reads the bytes back
 * and cuts them into access units. h264() does this once per process and hands every caller the
 * same vector; a failed run is remembered as an empty one and not tried again.
 */
#include "SimVideoClip.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <mutex>

namespace {

constexpr std::uint8_t kNalAud = 9;
constexpr std::uint8_t kNalIdr = 5;

// Position of the next start code at or after from (its first zero), npos when none.
std::size_t nextStart(const std::string& s, std::size_t from) {
  // In 00 00 00 01 the match is at the second zero, and the step back returns the first, so a
  // four-byte start code stays whole. It never steps back before from.
  for (std::size_t i = from; i + 3 <= s.size(); ++i)
    if (s[i] == 0 && s[i + 1] == 0 && s[i + 2] == 1) return i > from && s[i - 1] == 0 ? i - 1 : i;
  return std::string::npos;
}

std::string makeStream() {
  char dir[] = "/tmp/movanta-sim-clip-XXXXXX";
  // mkdtemp fills in the X characters in place, so dir has to be a writable array.
  if (!mkdtemp(dir)) return {};
  const std::string file = std::string(dir) + "/clip.h264";
  const std::string command =
      "gst-launch-1.0 -q videotestsrc num-buffers=" + std::to_string(SimVideoClip::kFrames) +
      " pattern=ball ! video/x-raw,width=" + std::to_string(SimVideoClip::kWidth) +
      ",height=" + std::to_string(SimVideoClip::kHeight) +
      ",framerate=25/1 ! x264enc tune=zerolatency speed-preset=ultrafast aud=true key-int-max=" +
      std::to_string(SimVideoClip::kKeyInterval) +
      " ! video/x-h264,stream-format=byte-stream,alignment=au ! filesink location=" + file + " >/dev/null 2>&1";
  const int status = std::system(command.c_str());
  std::string bytes;
  if (status == 0) {
    std::ifstream in(file, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  unlink(file.c_str());
  // rmdir removes only an empty directory, so the file has to go first.
  rmdir(dir);
  return bytes;
}

}  // namespace

std::vector<SimVideoClip::Unit> SimVideoClip::split(const std::string& stream) {
  std::vector<Unit> units;
  std::size_t at = nextStart(stream, 0);
  while (at != std::string::npos) {
    // The 1 ends the start code, so the byte after it is the NAL header.
    const std::size_t header = stream.find('\1', at) + 1;
    std::size_t next = nextStart(stream, header);
    // The unit runs to the next delimiter; NAL units between go into it.
    Unit unit;
    std::size_t nal = at;
    while (nal != std::string::npos) {
      const std::size_t nalHeader = stream.find('\1', nal) + 1;
      if (nalHeader >= stream.size()) break;
      // The low five bits of the header are the NAL type: 0x65 gives 5, a key frame's slice.
      const std::uint8_t type = static_cast<std::uint8_t>(stream[nalHeader]) & 0x1F;
      // The delimiter that opens this unit must not end it, hence the comparison with at.
      if (nal != at && type == kNalAud) break;
      if (type == kNalIdr) unit.keyFrame = true;
      nal = nextStart(stream, nalHeader);
    }
    next = nal;
    unit.data = stream.substr(at, next == std::string::npos ? std::string::npos : next - at);
    units.push_back(std::move(unit));
    at = next;
  }
  return units;
}

const std::vector<SimVideoClip::Unit>& SimVideoClip::h264() {
  static std::once_flag once;
  static std::vector<Unit> units;
  std::call_once(once, [] { units = split(makeStream()); });
  return units;
}
