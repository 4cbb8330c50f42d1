#pragma once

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

  // The first section of the kind; null when none.
  const Media* first(std::string_view kind) const;
  const std::vector<Media>& media() const { return media_; }

 private:
  std::vector<Media> media_;
};
