#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "device/http/HttpRequest.h"

// Two stand-alone POST exchanges with a user name and password, over the project's HTTP client:
// the credentials go out only in answer to the server's challenge (Basic or Digest), never with
// the first request, and the reply is capped in size. Called on a worker thread: each blocks for
// at most the options' time-outs.
class BasicAuthPost {
 public:
  // Result codes the callers rely on.
  enum Result : int { kReplyRead = 3, kStatusOk = 4, kReplyFailed = 12, kStatusFailed = 13 };
  // A reply of these exchanges is a short answer document.
  static constexpr std::size_t kMaxReplyBytes = 1u << 20;

  static HttpOptions defaultOptions();

  // kReplyRead with the reply body on HTTP status 200, else kReplyFailed (reply empty).
  static int post(const std::string& host, std::uint16_t port, const std::string& user, const std::string& password,
                  const std::string& path, const std::string& body, std::string& reply,
                  const HttpOptions& options = defaultOptions());
  // kStatusOk on HTTP status 200, else kStatusFailed; the reply is not kept.
  static int postStatus(const std::string& host, std::uint16_t port, const std::string& user,
                        const std::string& password, const std::string& path, const std::string& body,
                        const HttpOptions& options = defaultOptions());
  // The base64 of "user:password" as an Authorization header carries it; any length.
  static std::string basicAuthBase64(const std::string& userColonPassword);
};
