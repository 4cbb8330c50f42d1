#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "core/crypto/Wiped.h"

// A small synchronous HTTP client for the devices' XML API: one GET or POST to one
// address, the status and the whole reply body back. Every exchange uses its own libcurl
// handle and connection, so nothing survives a request and any number of threads may run
// exchanges at once, each with its own objects. A request object keeps what does not change
// between its exchanges (its base address, its header lines), so that a client sending one
// request after another does not make them anew each time.

using HttpHeaders = std::map<std::string, std::string>;

// Limits of one exchange. The defaults are the program's; tests shorten them.
struct HttpOptions {
  static constexpr int kConnectTimeoutMs = 5000;
  // The longest a device may stay silent while we wait for (more of) its reply.
  static constexpr int kReceiveTimeoutMs = 5000;
  // The longest one exchange may take in all, connect included, however steadily the device
  // trickles its reply. 0 or less: it follows the exchange's own limits, the connect time-out
  // and this many receive time-outs (a challenge and the answer to the authorised request), so
  // that a short request stays short.
  static constexpr int kDeadlineReceiveTimeouts = 2;
  // Replies are configuration documents and exported settings; anything larger is refused
  // rather than held in memory.
  static constexpr std::size_t kMaxReplyBytes = 32u * 1024u * 1024u;

  int connectTimeoutMs = kConnectTimeoutMs;
  int receiveTimeoutMs = kReceiveTimeoutMs;
  int requestDeadlineMs = 0;
  std::size_t maxReplyBytes = kMaxReplyBytes;

  // The overall limit in force: requestDeadlineMs when set, else the one that follows the others.
  int deadlineMs() const;
};

// What a request object keeps between its exchanges; made on first use and never shared: a copy
// of the object starts without it, so two objects (and two threads) never use one.
struct HttpTransferCache;
class HttpTransferSlot {
 public:
  HttpTransferSlot();
  ~HttpTransferSlot();
  HttpTransferSlot(const HttpTransferSlot&);
  HttpTransferSlot& operator=(const HttpTransferSlot&);
  HttpTransferSlot(HttpTransferSlot&&) noexcept;
  HttpTransferSlot& operator=(HttpTransferSlot&&) noexcept;
  HttpTransferCache& get();
  // Forgets the cached base address (after the scheme, host or port changed).
  void baseChanged();

 private:
  std::unique_ptr<HttpTransferCache> cache_;
};

class HttpRequest {
 public:
  HttpRequest() = default;
  HttpRequest(std::string scheme, std::string host, std::uint16_t port);

  HttpRequest& setScheme(const std::string& scheme);
  HttpRequest& setHost(const std::string& host);
  HttpRequest& setPort(std::uint16_t port);
  HttpRequest& setHeader(const std::string& name, const std::string& value);
  HttpRequest& setCredentials(const std::string& user, const std::string& password);
  HttpRequest& setUser(const std::string& user);
  HttpRequest& setPassword(const std::string& password);
  HttpRequest& setOptions(const HttpOptions& options);

  const std::string& scheme() const { return scheme_; }
  const std::string& host() const { return host_; }
  std::uint16_t port() const { return port_; }
  const HttpHeaders& headers() const { return headers_; }
  const std::string& user() const { return user_; }
  const HttpOptions& options() const { return options_; }

  // scheme (or "http") + "://" + host + (":" + port unless 0) + "/"; empty when the host is
  // not a valid host name or address, so that a peer-supplied address cannot change the path.
  std::string baseUrl() const;
  std::string makeUrl(const std::string& relativePath) const;

  // Both preset the status to -1 and return 0 when an exchange took place, whatever its
  // status; -1 when none did or the reply could not be read whole. Blocks the calling thread.
  int get(const std::string& path, std::string* reply, int* status = nullptr) const;
  int post(const std::string& path, const std::string& body, std::string* reply, int* status = nullptr) const;

  // Why the last get or post failed (empty after a success); for log lines.
  const std::string& lastError() const { return lastError_; }

 private:
  int send(const std::string& path, const std::string* body, std::string* reply, int* status) const;

  std::string scheme_;
  std::string host_;
  std::uint16_t port_ = 0;
  HttpHeaders headers_;
  std::string user_;
  zyr::SecretText password_;
  HttpOptions options_;
  mutable std::string lastError_;
  mutable HttpTransferSlot transfer_;
};

// One exchange. Credentials are sent only after the server's challenge (Basic or Digest);
// proxies named in the environment are ignored. The reply is binary-safe. The query and
// fragment of the URL are not sent: devices are addressed by path alone. error (may be
// null) receives the reason of a failure.
int httpGet(const std::string& url, const HttpHeaders& headers, const std::string& user, const std::string& password,
            std::string* reply, int* status, const HttpOptions& options = HttpOptions(), std::string* error = nullptr);
int httpPost(const std::string& url, const HttpHeaders& headers, const std::string& user, const std::string& password,
             const std::string& body, std::string* reply, int* status, const HttpOptions& options = HttpOptions(),
             std::string* error = nullptr);

// URL helpers. combineUrl resolves a relative reference against a base and percent-encodes
// what is unsafe; empty text on failure.
std::string combineUrl(const std::string& base, const std::string& relative);
// Splits an absolute URL; path and extra (query and fragment, with their "?" and "#") are
// percent-decoded; port is the scheme's default when the URL names none.
bool splitUrl(const std::string& url, std::string& scheme, std::string& host, std::uint16_t& port, std::string& path,
              std::string& extra);
bool hasUrlScheme(const std::string& url);
// Both set the output only on success, and say whether they succeeded.
bool canonicalizeUrl(const std::string& url, std::string& out);
bool decodeUrl(const std::string& url, std::string& out);
