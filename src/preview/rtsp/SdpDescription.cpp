#include "preview/rtsp/SdpDescription.h"

#include <cctype>
#include <charconv>

#include "core/text/Base64.h"

namespace {

std::string upper(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

std::string lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

std::string_view trim(std::string_view text) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
  return text;
}

int toInt(std::string_view text, int fallback) {
  int value = fallback;
  const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
  return result.ec == std::errc() ? value : fallback;
}

// The encodings of the static payload types a camera may use without an rtpmap line.
void staticEncoding(SdpDescription::Media& media) {
  switch (media.payloadType) {
    case 0:
      media.encoding = "PCMU";
      media.clockRate = 8000;
      break;
    case 8:
      media.encoding = "PCMA";
      media.clockRate = 8000;
      break;
    case 26:
      media.encoding = "JPEG";
      media.clockRate = 90000;
      break;
    default:
      break;
  }
}

}  // namespace

SdpDescription SdpDescription::parse(std::string_view text) {
  SdpDescription out;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = trim(text.substr(0, end));
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    if (line.size() < 2 || line[1] != '=') continue;
    const char type = line[0];
    line.remove_prefix(2);
    if (type == 'm') {
      Media media;
      const std::size_t space = line.find(' ');
      media.kind = lower(line.substr(0, space));
      // m=<kind> <port> <proto> <formats...>
      std::string_view rest = space == std::string_view::npos ? std::string_view() : line.substr(space + 1);
      for (int field = 0; field < 2 && !rest.empty(); ++field) {
        const std::size_t next = rest.find(' ');
        rest = next == std::string_view::npos ? std::string_view() : rest.substr(next + 1);
      }
      media.payloadType = toInt(rest.substr(0, rest.find(' ')), -1);
      staticEncoding(media);
      out.media_.push_back(std::move(media));
      continue;
    }
    if (type != 'a' || out.media_.empty()) continue;
    Media& media = out.media_.back();
    const std::size_t colon = line.find(':');
    if (colon == std::string_view::npos) continue;
    const std::string_view name = line.substr(0, colon);
    const std::string_view value = trim(line.substr(colon + 1));
    if (name == "control") {
      media.control = std::string(value);
    } else if (name == "rtpmap" || name == "fmtp") {
      const std::size_t space = value.find(' ');
      if (space == std::string_view::npos || toInt(value.substr(0, space), -2) != media.payloadType) continue;
      const std::string_view body = trim(value.substr(space + 1));
      if (name == "rtpmap") {
        const std::size_t slash = body.find('/');
        media.encoding = upper(body.substr(0, slash));
        if (slash != std::string_view::npos) {
          const std::string_view rate = body.substr(slash + 1);
          media.clockRate = toInt(rate.substr(0, rate.find('/')), 0);
        }
        continue;
      }
      std::string_view params = body;
      while (!params.empty()) {
        const std::size_t semi = params.find(';');
        const std::string_view item = trim(params.substr(0, semi));
        params = semi == std::string_view::npos ? std::string_view() : params.substr(semi + 1);
        const std::size_t eq = item.find('=');
        if (eq == std::string_view::npos) continue;
        media.parameters[lower(trim(item.substr(0, eq)))] = std::string(trim(item.substr(eq + 1)));
      }
    }
  }
  return out;
}

const SdpDescription::Media* SdpDescription::first(std::string_view kind) const {
  for (const Media& media : media_)
    if (media.kind == kind) return &media;
  return nullptr;
}

std::vector<std::vector<std::uint8_t>> SdpDescription::parameterSets(const std::vector<std::string>& lists) {
  std::vector<std::vector<std::uint8_t>> out;
  for (const std::string& list : lists) {
    std::size_t at = 0;
    while (at <= list.size() && out.size() < kMaxParameterSets) {
      const std::size_t comma = list.find(',', at);
      const std::string item = list.substr(at, comma == std::string::npos ? std::string::npos : comma - at);
      std::string decoded;
      // A set larger than the cap is no set a camera sends; it is not decoded at all.
      if (!item.empty() && item.size() <= kMaxParameterSetBytes * 4 / 3 + 4 && zyr::base64Decode(item, decoded, true) &&
          !decoded.empty() && decoded.size() <= kMaxParameterSetBytes)
        out.emplace_back(decoded.begin(), decoded.end());
      if (comma == std::string::npos) break;
      at = comma + 1;
    }
  }
  return out;
}
