#include <cctype>
#include <string>
#include <vector>

#include "preview/rtsp/RtspDigest.h"

// The challenge side of the Digest authentication: it reads what a camera sends, so it stands
// apart from the hashing and can be tried on any bytes alone.
namespace {

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

// The values of a header named name in a reply head, one per line.
std::vector<std::string_view> headerValues(std::string_view reply, std::string_view name) {
  std::vector<std::string_view> out;
  std::size_t at = 0;
  while (at < reply.size()) {
    const std::size_t end = reply.find("\r\n", at);
    const std::string_view line = reply.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at);
    at = end == std::string_view::npos ? reply.size() : end + 2;
    if (line.empty()) break;  // end of the head
    const std::size_t colon = line.find(':');
    if (colon == std::string_view::npos || !equalsIgnoringCase(line.substr(0, colon), name)) continue;
    std::string_view value = line.substr(colon + 1);
    while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
    out.push_back(value);
  }
  return out;
}

// Reads name=value and name="value" pairs separated by commas.
template <typename Visit>
void forEachParameter(std::string_view text, Visit visit) {
  std::size_t at = 0;
  while (at < text.size()) {
    while (at < text.size() && (text[at] == ' ' || text[at] == ',' || text[at] == '\t')) ++at;
    const std::size_t eq = text.find('=', at);
    if (eq == std::string_view::npos) return;
    std::string_view name = text.substr(at, eq - at);
    while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
    at = eq + 1;
    std::string value;
    if (at < text.size() && text[at] == '"') {
      ++at;
      for (; at < text.size() && text[at] != '"'; ++at) {
        if (text[at] == '\\' && at + 1 < text.size()) ++at;
        value.push_back(text[at]);
      }
      if (at >= text.size()) return;  // no closing quote: the challenge is cut off
      ++at;
    } else {
      const std::size_t comma = text.find(',', at);
      value = std::string(text.substr(at, comma == std::string_view::npos ? std::string_view::npos : comma - at));
      while (!value.empty() && value.back() == ' ') value.pop_back();
      at = comma == std::string_view::npos ? text.size() : comma;
    }
    visit(name, value);
  }
}

}  // namespace

bool RtspDigest::parseChallenge(std::string_view reply, Challenge& out) {
  for (std::string_view value : headerValues(reply, "WWW-Authenticate")) {
    constexpr std::string_view scheme = "Digest";
    if (value.size() <= scheme.size() || !equalsIgnoringCase(value.substr(0, scheme.size()), scheme) ||
        value[scheme.size()] != ' ')
      continue;
    Challenge challenge;
    forEachParameter(value.substr(scheme.size() + 1), [&](std::string_view name, const std::string& v) {
      if (equalsIgnoringCase(name, "realm")) challenge.realm = v;
      if (equalsIgnoringCase(name, "nonce")) challenge.nonce = v;
      if (equalsIgnoringCase(name, "opaque")) challenge.opaque = v;
      if (equalsIgnoringCase(name, "algorithm")) challenge.algorithm = v;
      if (equalsIgnoringCase(name, "stale")) challenge.stale = equalsIgnoringCase(v, "true");
      if (equalsIgnoringCase(name, "qop")) {
        std::string_view offered = v;
        while (!offered.empty()) {
          const std::size_t comma = offered.find(',');
          std::string_view item = offered.substr(0, comma);
          while (!item.empty() && item.front() == ' ') item.remove_prefix(1);
          while (!item.empty() && item.back() == ' ') item.remove_suffix(1);
          if (equalsIgnoringCase(item, "auth")) challenge.qopAuth = true;
          offered = comma == std::string_view::npos ? std::string_view() : offered.substr(comma + 1);
        }
      }
    });
    // Only MD5 is spoken; a challenge for another algorithm cannot be answered.
    if (!challenge.algorithm.empty() && !equalsIgnoringCase(challenge.algorithm, "MD5")) continue;
    if (challenge.realm.empty() || challenge.nonce.empty()) continue;
    // Line ends in a value would break the header the answer is written into.
    auto clean = [](const std::string& v) { return v.find_first_of("\r\n") == std::string::npos; };
    if (!clean(challenge.realm) || !clean(challenge.nonce) || !clean(challenge.opaque)) continue;
    out = challenge;
    return true;
  }
  return false;
}
