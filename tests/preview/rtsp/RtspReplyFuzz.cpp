// Feeds arbitrary bytes as an RTSP connection's stream to the reply split and every reader of a
// reply the client acts on: status line, headers, CSeq, Session with its time-out, Transport and
// Content-Base. Whatever they give for a request line must hold no line end or control byte.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "preview/rtsp/RtspReply.h"
#include "preview/rtsp/RtspStreamDemux.h"

namespace {

void mustBeVisible(const std::string& text) {
  for (char c : text)
    if (static_cast<unsigned char>(c) <= ' ' || c == 0x7F || c == '"') std::abort();
}

void readReply(const std::string& reply) {
  if (reply.size() > RtspStreamDemux::kMaxReplyBytes) std::abort();
  volatile unsigned sink =
      static_cast<unsigned>(RtspReply::status(reply)) ^ static_cast<unsigned>(RtspReply::cseq(reply));
  (void)sink;
  const int channel = RtspReply::interleavedChannel(reply);
  if (channel < -1 || channel > 254) std::abort();
  RtspReply::Session session;
  if (RtspReply::session(reply, session)) {
    if (session.id.empty()) std::abort();
    mustBeVisible(session.id);
    if (session.timeoutSeconds < 0 || session.timeoutSeconds > RtspReply::kMaxSessionTimeoutSeconds) std::abort();
  }
  const std::string base = RtspReply::contentBase(reply);
  if (!base.empty()) {
    mustBeVisible(base);
    if (!RtspReply::usableUrl(base) || base.size() > RtspReply::kMaxUrlLength) std::abort();
  }
  for (const char* name : {"Content-Length", "WWW-Authenticate", "Content-Type", "RTP-Info"}) {
    const std::string value = RtspReply::header(reply, name);
    if (value.find("\r\n") != std::string::npos) std::abort();
  }
  volatile std::size_t length = RtspReply::body(reply).size();
  (void)length;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  // The first byte cuts the stream into reads of varying size.
  const std::size_t step = 1 + data[0] % 61;
  data += 1;
  size -= 1;
  RtspStreamDemux demux([](std::uint8_t, const std::uint8_t*, std::size_t) {}, readReply);
  demux.setBadReplyHandler([](const char* what) {
    if (!what || !*what) std::abort();
  });
  for (std::size_t at = 0; at < size; at += step) demux.feed(data + at, std::min(step, size - at));
  // The whole input read as one reply too, as a reader sees a reply the split let through.
  readReply(std::string(reinterpret_cast<const char*>(data), std::min(size, RtspStreamDemux::kMaxReplyBytes)));
  return 0;
}
