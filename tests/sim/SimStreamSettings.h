#pragma once

#include <map>
#include <string>
#include <vector>

#include "SimDevice.h"

// What a simulated camera knows of its video streams: the capability, stream and
// special-protocol documents of its factory state, and the bit rates it offers for a resolution
// and an encode type. Up to four streams, each with its own resolutions and encode types.
namespace SimStreamSettings {

constexpr int kMaxStreams = 4;

// Puts "StreamCaps", "VideoStreamConfig" and, for a special-protocol product, "SpecialProtocolProduct"
// into the factory documents.
void addDefaults(const SimDeviceConfig& config, std::map<std::string, std::string>& settings);

// The GetBitRateLists reply for a resolution ("WxH") and an encode type (any case).
std::string bitRateListsDocument(const std::string& resolution, const std::string& encodeType);
// The rates behind it, in kbit/s, ascending.
std::vector<int> bitRates(const std::string& resolution, const std::string& encodeType);

// The resolutions the simulator knows, with the ids the framed protocol gives them.
struct Resolution {
  const char* name;
  int id;
  int maxFrameRate;
};
// The resolutions of stream 1 to kMaxStreams, best first.
const std::vector<Resolution>& streamResolutions(int stream);
// The encode types of a stream, in the spelling of the documents.
const std::vector<std::string>& streamEncodeTypes(int stream);

// A form body's fields, percent-decoded.
std::map<std::string, std::string> parseForm(const std::string& body);

}  // namespace SimStreamSettings
