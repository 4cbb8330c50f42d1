/*
 * Builds the XML documents that describe a camera's video streams and decodes form bodies. Fixed
 * tables hold the resolutions, encode types and factory values by stream number, and bitRates()
 * derives the rates from a resolution and an encode type. addDefaults() joins these into the
 * capability and stream documents, and bitRateListsDocument() wraps the same rates as a reply, so
 * the two agree. The only shared state is constant tables, so no call depends on an earlier one.
 */
#include "SimStreamSettings.h"

#include <cctype>
#include <cstdlib>
#include <sstream>
#include <vector>

namespace SimStreamSettings {

namespace {

// The inner text goes in as markup without escaping, so callers must pass well-formed XML.
std::string document(const std::string& inner) {
  return std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<config version=\"1.0\" xmlns=\"") + kSimNamespace +
         "\">" + inner + "</config>";
}

std::string lower(std::string text) {
  // The cast matters because tolower is undefined for negative values, which a plain char can
  // hold.
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// The factory values of one stream.
struct StreamDefaults {
  const char* resolution;
  int frameRate;
  const char* bitRateType;
  const char* encodeType;
  const char* quality;
  int gop;
};

// Indexed by stream number minus one. Each resolution and encode type must also be in the lists
// streamResolutions() and streamEncodeTypes() give for that stream, and each gop is two seconds of
// frames, such as 50 at 25.
const StreamDefaults kDefaults[kMaxStreams] = {
    {"1920x1080", 25, "VBR", "h264", "higher", 50},
    {"704x480", 25, "CBR", "h264", "medium", 50},
    {"352x240", 10, "VBR", "h264", "medium", 20},
    {"352x240", 10, "CBR", "h264", "lower", 20},
};

const char* const kEncodeLevels[] = {"baseLineProfile", "mainProfile", "highProfile"};

// Serves for stream counts and stream numbers alike: 0 becomes 1 and 9 becomes 4, so the result
// minus one is a valid index into the tables.
int clampStreams(int streams) { return streams < 1 ? 1 : (streams > kMaxStreams ? kMaxStreams : streams); }

std::string items(const std::vector<int>& values) {
  std::string out;
  for (int v : values) out += "<item>" + std::to_string(v) + "</item>";
  return out;
}

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// "a%2Fb" becomes "a/b". A percent sign without two hex digits after it is kept as it is, and a
// plus sign is not turned into a space.
std::string percentDecode(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size() && hexValue(text[i + 1]) >= 0 && hexValue(text[i + 2]) >= 0) {
      out += static_cast<char>(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2]));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

}  // namespace

// A stream number out of range gets the nearest stream's list. The table is static, so the
// returned reference stays valid.
const std::vector<Resolution>& streamResolutions(int stream) {
  static const std::vector<Resolution> kStreams[kMaxStreams] = {
      {{"1920x1080", 1, 30}, {"1280x720", 2, 30}},
      {{"704x480", 3, 30}, {"640x360", 4, 15}},
      {{"640x360", 4, 15}, {"352x240", 5, 15}},
      {{"352x240", 5, 10}},
  };
  return kStreams[clampStreams(stream) - 1];
}

const std::vector<std::string>& streamEncodeTypes(int stream) {
  static const std::vector<std::string> kTypes[kMaxStreams] = {
      {"h264", "h265"}, {"h264", "h265", "mjpeg"}, {"h264", "mjpeg"}, {"h264"}};
  return kTypes[clampStreams(stream) - 1];
}

std::vector<int> bitRates(const std::string& resolution, const std::string& encodeType) {
  const std::size_t x = resolution.find('x');
  // A resolution without an "x" counts as 0 pixels and gets just the four lowest rates.
  const long pixels = x == std::string::npos ? 0
                                             : std::strtol(resolution.c_str(), nullptr, 10) *
                                                   std::strtol(resolution.c_str() + x + 1, nullptr, 10);
  std::vector<int> rates = {256, 512, 768, 1024};
  // The steps add up: 1280x720 has 7 rates up to 3072, and 1920x1080 passes both tests and has 10
  // up to 8192.
  if (pixels >= 1280 * 720) rates.insert(rates.end(), {1536, 2048, 3072});
  if (pixels >= 1920 * 1080) rates.insert(rates.end(), {4096, 6144, 8192});
  const std::string type = lower(encodeType);
  // H.265 needs about half the rate for the same picture; MJPEG about twice.
  if (type == "h265") {
    // Trades the highest rate for a lower one, so the count and the ascending order stay: 1280x720
    // then runs from 128 to 2048.
    rates.pop_back();
    rates.insert(rates.begin(), 128);
  } else if (type == "mjpeg") {
    for (int& rate : rates) rate *= 2;
  }
  return rates;
}

std::string bitRateListsDocument(const std::string& resolution, const std::string& encodeType) {
  return document("<bitRateLists type=\"list\">" + items(bitRates(resolution, encodeType)) + "</bitRateLists>");
}

// Fills both documents in one pass over the streams, so their ids and counts match. Existing
// entries under these keys are replaced.
void addDefaults(const SimDeviceConfig& config, std::map<std::string, std::string>& settings) {
  const int streams = clampStreams(config.streams);
  std::string caps =
      "<types><resolution><enum>1920x1080</enum><enum>1280x720</enum><enum>704x480</enum><enum>640x360</enum>"
      "<enum>352x240</enum></resolution></types><streamList type=\"list\" count=\"" +
      std::to_string(streams) + "\">";
  std::string list =
      "<types><bitRateType><enum>VBR</enum><enum>CBR</enum></bitRateType>"
      "<quality><enum>lowest</enum><enum>lower</enum><enum>medium</enum><enum>higher</enum>"
      "<enum>highest</enum></quality><encodeType><enum>h264</enum><enum>h265</enum><enum>mjpeg</enum>"
      "</encodeType><encodeLevel><enum>baseLineProfile</enum><enum>mainProfile</enum>"
      "<enum>highProfile</enum></encodeLevel></types><streams type=\"list\" count=\"" +
      std::to_string(streams) + "\">";
  for (int stream = 1; stream <= streams; ++stream) {
    const std::string id = std::to_string(stream);
    std::string encodeTypes;
    for (const std::string& type : streamEncodeTypes(stream)) encodeTypes += "<item>" + type + "</item>";
    std::string levels;
    for (const char* level : kEncodeLevels) levels += std::string("<item>") + level + "</item>";
    std::string resolutions;
    for (const Resolution& r : streamResolutions(stream))
      resolutions += "<item maxFrameRate=\"" + std::to_string(r.maxFrameRate) + "\">" + r.name + "</item>";
    caps += "<item id=\"" + id + "\"><encodeTypeCaps type=\"list\">" + encodeTypes +
            "</encodeTypeCaps><encodeLevelCaps type=\"list\">" + levels +
            "</encodeLevelCaps><resolutionCaps type=\"list\">" + resolutions + "</resolutionCaps></item>";

    const StreamDefaults& d = kDefaults[stream - 1];
    const std::vector<int> rates = bitRates(d.resolution, d.encodeType);
    // The middle of the list is the factory rate: 2048 for stream 1, at index 5 of 10, and 768 for
    // the others, at index 2 of 4.
    const int rate = rates[rates.size() / 2];
    list += "<item id=\"" + id + "\"><name type=\"string\"><![CDATA[stream" + id + "]]></name><resolution>" +
            d.resolution + "</resolution><frameRate type=\"uint32\">" + std::to_string(d.frameRate) +
            "</frameRate><bitRateType type=\"bitRateType\">" + d.bitRateType +
            "</bitRateType><maxBitRate type=\"uint32\">" + std::to_string(rate) +
            "</maxBitRate><encodeType type=\"encodeType\">" + d.encodeType +
            "</encodeType><encodeLevel type=\"encodeLevel\">mainProfile</encodeLevel><quality type=\"quality\">" +
            d.quality + "</quality><bitRateLists type=\"list\">" + items(rates) + "</bitRateLists>";
    // The third stream names its own encode types, as some firmware does.
    if (stream == 3) list += "<encodeTypeCaps type=\"list\">" + encodeTypes + "</encodeTypeCaps>";
    // The key picture distance may range from one second of frames to sixty, so 25 to 1500 at 25
    // frames a second.
    list += "<GOP type=\"uint32\" min=\"" + std::to_string(d.frameRate) + "\" max=\"" +
            std::to_string(60 * d.frameRate) + "\">" + std::to_string(d.gop) + "</GOP></item>";
  }
  settings["StreamCaps"] = document(caps + "</streamList>");
  settings["VideoStreamConfig"] = document(list + "</streams>");
  if (config.specialProtocolResolutions > 0) {
    std::string enums;
    // Alternates two resolutions up to the configured count, so 3 gives 1920x1080, 1280x720 and
    // 1920x1080 again.
    for (int i = 0; i < config.specialProtocolResolutions; ++i)
      enums += std::string("<enum>") + (i % 2 == 0 ? "1920x1080" : "1280x720") + "</enum>";
    settings["SpecialProtocolProduct"] = document("<SpecialProtocolProduct><mainResolutionList>" + enums +
                                                  "</mainResolutionList></SpecialProtocolProduct>");
  } else {
    // Drops a document left in the map by an earlier configuration.
    settings.erase("SpecialProtocolProduct");
  }
}

// Splits before it decodes, so an encoded "&" or "=" stays part of its field. The first "=" ends
// the name, a pair without one is skipped, and the last of several equal names wins.
std::map<std::string, std::string> parseForm(const std::string& body) {
  std::map<std::string, std::string> fields;
  std::stringstream in(body);
  std::string pair;
  while (std::getline(in, pair, '&')) {
    const std::size_t eq = pair.find('=');
    if (eq != std::string::npos) fields[percentDecode(pair.substr(0, eq))] = percentDecode(pair.substr(eq + 1));
  }
  return fields;
}

}  // namespace SimStreamSettings
