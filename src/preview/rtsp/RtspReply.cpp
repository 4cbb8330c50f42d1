#include "preview/rtsp/RtspReply.h"

#include <algorithm>
#include <cctype>
#include <charconv>

namespace {
constexpr int kMaxChannel = 254;
}  // namespace

bool RtspReply::sameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

int RtspReply::status(std::string_view reply) {
  // "RTSP/1.0 200 OK"
  const std::size_t space = reply.find(' ');
  if (space == std::string_view::npos) return 0;
  int status = 0;
  const char* begin = reply.data() + space + 1;
  const auto parsed = std::from_chars(begin, reply.data() + reply.size(), status);
  return parsed.ec == std::errc() ? status : 0;
}

std::string RtspReply::header(std::string_view reply, std::string_view name) {
  std::size_t at = reply.find("\r\n");
  while (at != std::string_view::npos) {
    at += 2;
    const std::size_t end = reply.find("\r\n", at);
    if (end == std::string_view::npos || end == at) break;
    const std::string_view line = reply.substr(at, end - at);
    const std::size_t colon = line.find(':');
    if (colon != std::string_view::npos && sameName(line.substr(0, colon), name)) {
      std::string_view value = line.substr(colon + 1);
      while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
      while (!value.empty() && value.back() == ' ') value.remove_suffix(1);
      return std::string(value);
    }
    at = end;
  }
  return {};
}

int RtspReply::cseq(std::string_view reply) {
  const std::string value = header(reply, "CSeq");
  int cseq = -1;
  const auto parsed = std::from_chars(value.data(), value.data() + value.size(), cseq);
  return parsed.ec == std::errc() ? cseq : -1;
}

std::string RtspReply::body(std::string_view reply) {
  const std::size_t end = reply.find("\r\n\r\n");
  return end == std::string_view::npos ? std::string() : std::string(reply.substr(end + 4));
}

bool RtspReply::session(std::string_view reply, Session& out) {
  // "Session: id;timeout=30": the id alone goes into later requests.
  const std::string value = header(reply, "Session");
  const std::size_t semi = value.find(';');
  std::string id = value.substr(0, semi);
  while (!id.empty() && id.back() == ' ') id.pop_back();
  if (id.empty() || id.size() > kMaxUrlLength || !visibleText(id)) return false;
  out.id = id;
  out.timeoutSeconds = 0;
  if (semi != std::string::npos) {
    const std::size_t at = value.find("timeout=", semi);
    int seconds = 0;
    if (at != std::string::npos) {
      const char* begin = value.data() + at + 8;
      std::from_chars(begin, value.data() + value.size(), seconds);
    }
    if (seconds > 0 && seconds <= kMaxSessionTimeoutSeconds) out.timeoutSeconds = seconds;
  }
  return true;
}

int RtspReply::interleavedChannel(std::string_view reply) {
  // The channels the server chose, which may differ from the ones asked for.
  const std::string transport = header(reply, "Transport");
  const std::size_t at = transport.find("interleaved=");
  if (at == std::string::npos) return -1;
  int channel = -1;
  std::from_chars(transport.data() + at + 12, transport.data() + transport.size(), channel);
  return channel >= 0 && channel <= kMaxChannel ? channel : -1;
}

std::string RtspReply::contentBase(std::string_view reply, std::string* unusable) {
  for (const char* name : {"Content-Base", "Content-Location"}) {
    std::string value = header(reply, name);
    if (value.empty()) continue;
    if (usableUrl(value)) return value;
    if (unusable) *unusable = name;
  }
  return {};
}

bool RtspReply::visibleText(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return c > ' ' && c < 0x7F && c != '"'; });
}

bool RtspReply::usableUrl(std::string_view url) {
  constexpr std::string_view scheme = "rtsp://";
  if (url.size() <= scheme.size() || url.size() > kMaxUrlLength || !visibleText(url)) return false;
  if (!sameName(url.substr(0, scheme.size()), scheme)) return false;
  return url[scheme.size()] != '/';  // a host follows
}
