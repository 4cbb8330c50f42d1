// Feeds arbitrary bytes as a session description: the media sections, their format parameters
// and the sprop parameter sets, decoded and handed to the SPS reader as the client does.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "preview/rtsp/H264SpsReader.h"
#include "preview/rtsp/SdpDescription.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const SdpDescription sdp = SdpDescription::parse(text);
  for (const SdpDescription::Media& media : sdp.media()) {
    if (media.kind.size() > size || media.control.size() > size || media.encoding.size() > size) std::abort();
    std::vector<std::string> lists;
    for (const char* name : {"sprop-parameter-sets", "sprop-vps", "sprop-sps", "sprop-pps"}) {
      const auto it = media.parameters.find(name);
      if (it != media.parameters.end()) lists.push_back(it->second);
    }
    const auto sets = SdpDescription::parameterSets(lists);
    if (sets.size() > SdpDescription::kMaxParameterSets) std::abort();
    for (const auto& set : sets) {
      if (set.empty() || set.size() > SdpDescription::kMaxParameterSetBytes) std::abort();
      H264SpsReader::Size picture;
      if (H264SpsReader::read(set.data(), set.size(), picture) && (picture.width == 0 || picture.height == 0))
        std::abort();
    }
  }
  (void)sdp.first("video");
  (void)sdp.first("audio");
  return 0;
}
