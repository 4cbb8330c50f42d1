#include "device/http/BasicAuthPost.h"

#include "core/text/Base64.h"
#include "log/LogObject.h"

namespace {

constexpr int kHttpOk = 200;

// The status of one exchange, -1 when none took place.
int exchange(const std::string& host, std::uint16_t port, const std::string& user, const std::string& password,
             const std::string& path, const std::string& body, std::string& reply, const HttpOptions& options) {
  HttpRequest request("http", host, port);
  request.setCredentials(user, password).setOptions(options);
  int status = -1;
  if (request.post(path, body, &reply, &status) != 0) {
    ZYR_LOG(2, "POST %s to %s:%u failed: %s", path.c_str(), host.c_str(), static_cast<unsigned>(port),
            request.lastError().c_str());
    return -1;
  }
  return status;
}

}  // namespace

HttpOptions BasicAuthPost::defaultOptions() {
  HttpOptions options;
  options.maxReplyBytes = kMaxReplyBytes;
  return options;
}

int BasicAuthPost::post(const std::string& host, std::uint16_t port, const std::string& user,
                        const std::string& password, const std::string& path, const std::string& body,
                        std::string& reply, const HttpOptions& options) {
  reply.clear();
  if (exchange(host, port, user, password, path, body, reply, options) == kHttpOk) return kReplyRead;
  reply.clear();
  return kReplyFailed;
}

int BasicAuthPost::postStatus(const std::string& host, std::uint16_t port, const std::string& user,
                              const std::string& password, const std::string& path, const std::string& body,
                              const HttpOptions& options) {
  std::string reply;
  return exchange(host, port, user, password, path, body, reply, options) == kHttpOk ? kStatusOk : kStatusFailed;
}

std::string BasicAuthPost::basicAuthBase64(const std::string& userColonPassword) {
  std::string out;
  if (userColonPassword.empty() || !zyr::base64Encode(userColonPassword, out, true)) return {};
  return out;
}
