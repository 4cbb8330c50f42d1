#pragma once

#include <string>
#include <string_view>

// Reads the parts of one whole RTSP reply (head and body, as the stream demux cut it) that the
// client acts on. Every reader stays inside the text whatever it holds, and what a reader gives
// for a request line or header (a URL, a session id) holds nothing that could add lines to it.
class RtspReply {
 public:
  // The longest URL taken from a camera.
  static constexpr std::size_t kMaxUrlLength = 1024;
  // The longest session time-out taken; longer ones keep the default.
  static constexpr int kMaxSessionTimeoutSeconds = 3600;

  struct Session {
    std::string id;          // without its parameters
    int timeoutSeconds = 0;  // 0: not given (or out of range)
  };

  // The status code of the status line; 0 when it cannot be read.
  static int status(std::string_view reply);
  // The value of the first header of that name (any case) in the head; empty when absent.
  static std::string header(std::string_view reply, std::string_view name);
  // The CSeq; -1 when absent or unreadable.
  static int cseq(std::string_view reply);
  // The bytes behind the head.
  static std::string body(std::string_view reply);
  // The Session header; false when absent or its id is empty or not visible text.
  static bool session(std::string_view reply, Session& out);
  // The first channel of the Transport header's "interleaved="; -1 when absent or out of range.
  static int interleavedChannel(std::string_view reply);
  // The first usable URL of Content-Base and Content-Location; empty when neither is. A header
  // present but not usable is named in unusable.
  static std::string contentBase(std::string_view reply, std::string* unusable = nullptr);

  // An rtsp:// URL with a host, of visible ASCII only, within kMaxUrlLength.
  static bool usableUrl(std::string_view url);
  // Visible ASCII without a quote: safe inside a request line or a quoted header value.
  static bool visibleText(std::string_view text);
  static bool sameName(std::string_view a, std::string_view b);
};
