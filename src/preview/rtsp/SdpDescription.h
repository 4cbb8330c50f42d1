#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

// The media sections of a session description: per section its kind, control, payload type,
// encoding, clock rate and format parameters. Lines are read as text; nothing is trusted.
class SdpDescription {
 public:
  struct Media {
    std::string kind;      // "video", "audio"
    std::string control;   // a=control, as written
    int payloadType = -1;  // the first format of the m= line
    std::string encoding;  // upper case, e.g. "H264"; from a=rtpmap or the static payload type
    int clockRate = 0;
    std::map<std::string, std::string> parameters;  // a=fmtp of the payload type, names in lower case
  };

  static SdpDescription parse(std::string_view text);
  // The NAL units of sprop parameter-set lists (comma-separated base64); items that do not
  // decode are left out, and so is everything past kMaxParameterSets units or
  // kMaxParameterSetBytes bytes.
  static std::vector<std::vector<std::uint8_t>> parameterSets(const std::vector<std::string>& lists);
  static constexpr std::size_t kMaxParameterSets = 32;
  static constexpr std::size_t kMaxParameterSetBytes = 4096;

  // The first section of the kind; null when none.
  const Media* first(std::string_view kind) const;
  const std::vector<Media>& media() const { return media_; }

 private:
  std::vector<Media> media_;
};
