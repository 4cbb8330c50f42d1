#include "device/http/HttpRequest.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <limits>
#include <memory>
#include <mutex>
#include <string_view>

#include "core/system/CurlEasy.h"

struct HttpTransferCache {
  // The header lines of the last exchange and what they were made from.
  zyr::curl::List headerList;
  HttpHeaders listHeaders;
  bool listForBody = false;
  bool listMade = false;
  // "scheme://host[:port]/" of the request; empty until made.
  std::string base;
};

namespace {

constexpr const char* kPlainPathCharacters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-._~/";

using UrlPtr = zyr::curl::Url;
using zyr::curl::ready;

bool urlPart(CURLU* url, CURLUPart part, std::string& out, unsigned int flags = 0) {
  char* raw = nullptr;
  if (curl_url_get(url, part, &raw, flags) != CURLUE_OK) return false;
  zyr::curl::Text text(raw);
  out = text ? text.get() : "";
  return true;
}

UrlPtr parseUrl(const std::string& url, unsigned int flags) {
  if (!ready()) return nullptr;
  UrlPtr handle(curl_url());
  if (!handle || curl_url_set(handle.get(), CURLUPART_URL, url.c_str(), flags) != CURLUE_OK) return nullptr;
  return handle;
}

bool equalsIgnoringCase(const std::string& a, const char* b) {
  const std::size_t n = std::char_traits<char>::length(b);
  if (a.size() != n) return false;
  for (std::size_t i = 0; i < n; ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  }
  return true;
}

// Where one exchange goes: a URL handle, or the text of a URL made from parts already checked.
struct Target {
  UrlPtr handle;
  std::string text;
};

// The header lines every exchange sends: the caller's, and the ones that keep libcurl's own
// choices off the wire. False when out of memory.
bool makeHeaderList(const HttpHeaders& headers, bool withBody, zyr::curl::List& list) {
  list.reset();
  const auto addHeader = [&list](const std::string& line) { return zyr::curl::appendHeader(list, line); };
  bool hasContentType = false;
  bool hasExpect = false;
  for (const auto& [name, value] : headers) {
    if (name.empty()) continue;
    hasContentType = hasContentType || equalsIgnoringCase(name, "Content-Type");
    hasExpect = hasExpect || equalsIgnoringCase(name, "Expect");
    // libcurl drops "Name:" as a removal; "Name;" sends the header with an empty value.
    if (!addHeader(value.empty() ? name + ";" : name + ":" + value)) return false;
  }
  // Devices get exactly what they got from the old client: no content type of curl's choosing
  // and no 100-continue handshake, which some firmware never answers.
  if (withBody && !hasContentType && !addHeader("Content-Type:")) return false;
  if (!hasExpect && !addHeader("Expect:")) return false;
  return true;
}

// State of one transfer shared with libcurl's callbacks (all on the calling thread).
struct Transfer {
  using Clock = std::chrono::steady_clock;

  std::string* body = nullptr;  // null: the reply is read and dropped
  std::size_t cap = 0;
  bool overCap = false;
  bool timedOut = false;
  bool connected = false;
  CURL* handle = nullptr;
  Clock::time_point started = Clock::now();
  Clock::time_point lastActivity = started;
  curl_off_t lastUpload = 0;
  std::chrono::milliseconds receiveTimeout{HttpOptions::kReceiveTimeoutMs};

  void touch() { lastActivity = Clock::now(); }

  static std::size_t onBody(char* data, std::size_t size, std::size_t count, void* user) {
    auto* self = static_cast<Transfer*>(user);
    const std::size_t n = size * count;
    self->touch();
    if (!self->body) return n;
    return zyr::curl::appendCapped(*self->body, self->cap, data, n, self->overCap);
  }

  static std::size_t onHeader(char*, std::size_t size, std::size_t count, void* user) {
    static_cast<Transfer*>(user)->touch();
    return size * count;
  }

  // Called at least once a second while the transfer waits. The receive time-out counts from
  // the connection (the connect time-out covers what comes before) or from the last byte.
  static int onProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t uploaded) {
    auto* self = static_cast<Transfer*>(user);
    if (uploaded != self->lastUpload) {
      self->lastUpload = uploaded;
      self->touch();
    }
    if (!self->connected) {
      curl_off_t connectUs = 0;
      if (curl_easy_getinfo(self->handle, CURLINFO_CONNECT_TIME_T, &connectUs) == CURLE_OK && connectUs > 0) {
        self->connected = true;
        self->lastActivity = std::max(self->lastActivity, self->started + std::chrono::microseconds(connectUs));
      } else {
        return 0;
      }
    }
    if (Clock::now() - self->lastActivity > self->receiveTimeout) {
      self->timedOut = true;
      return 1;  // aborts with CURLE_ABORTED_BY_CALLBACK
    }
    return 0;
  }
};

// cache: what a request object keeps between its exchanges; null: everything is made for this one.
int exchange(Target target, const HttpHeaders& headers, const std::string& user, const std::string& password,
             const std::string* body, std::string* reply, int* status, const HttpOptions& options, std::string* error,
             HttpTransferCache* cache) {
  if (status) *status = -1;
  const auto fail = [&](std::string why) {
    if (error) *error = std::move(why);
    return -1;
  };
  if (error) error->clear();

  // Devices are addressed by path alone; a query or fragment never reaches them (a text target
  // is made of a plain path, which has neither).
  if (!target.handle && target.text.empty()) return fail("bad url");
  if (target.handle) {
    curl_url_set(target.handle.get(), CURLUPART_QUERY, nullptr, 0);
    curl_url_set(target.handle.get(), CURLUPART_FRAGMENT, nullptr, 0);
  }

  // Devices sit on the local network: never through a proxy, whatever the environment says.
  // A handle of its own: its connection is closed with it, so nothing of the exchange outlives it.
  const zyr::curl::Easy curl = zyr::curl::deviceTransfer("http,https");
  if (!curl) return fail("cannot create a transfer");
  CURL* h = curl.get();

  zyr::curl::List ownList;
  zyr::curl::List& headerList = cache ? cache->headerList : ownList;
  const bool withBody = body != nullptr;
  if (!cache || !cache->listMade || cache->listForBody != withBody || cache->listHeaders != headers) {
    if (cache) cache->listMade = false;
    if (!makeHeaderList(headers, withBody, headerList)) return fail("out of memory");
    if (cache) {
      cache->listHeaders = headers;
      cache->listForBody = withBody;
      cache->listMade = true;
    }
  }

  Transfer transfer;
  transfer.body = reply;
  transfer.cap = options.maxReplyBytes;
  transfer.handle = h;
  transfer.receiveTimeout = std::chrono::milliseconds(std::max(1, options.receiveTimeoutMs));
  std::string received;
  if (reply) transfer.body = &received;

  if (target.handle)
    curl_easy_setopt(h, CURLOPT_CURLU, target.handle.get());
  else
    curl_easy_setopt(h, CURLOPT_URL, target.text.c_str());
  const int deadlineMs = options.deadlineMs();
  curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(std::max(1, options.connectTimeoutMs)));
  curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, static_cast<long>(deadlineMs));
  if (!user.empty() || !password.empty()) {
    // More than one method: libcurl waits for the device's challenge and answers it.
    curl_easy_setopt(h, CURLOPT_HTTPAUTH, static_cast<long>(CURLAUTH_BASIC | CURLAUTH_DIGEST));
    curl_easy_setopt(h, CURLOPT_USERNAME, user.c_str());
    curl_easy_setopt(h, CURLOPT_PASSWORD, password.c_str());
  }
  curl_easy_setopt(h, CURLOPT_HTTPHEADER, headerList.get());
  if (body) {
    curl_easy_setopt(h, CURLOPT_POST, 1L);
    curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body->size()));
    curl_easy_setopt(h, CURLOPT_POSTFIELDS, body->data());
  } else {
    curl_easy_setopt(h, CURLOPT_HTTPGET, 1L);
  }
  curl_easy_setopt(h, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(options.maxReplyBytes));
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &Transfer::onBody);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, &transfer);
  curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, &Transfer::onHeader);
  curl_easy_setopt(h, CURLOPT_HEADERDATA, &transfer);
  curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, &Transfer::onProgress);
  curl_easy_setopt(h, CURLOPT_XFERINFODATA, &transfer);
  curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);

  const CURLcode result = curl_easy_perform(h);
  if (result != CURLE_OK) {
    // A reply that cannot be read whole is no answer: the caller must not act on part of it.
    if (transfer.timedOut) return fail("receive time-out");
    if (result == CURLE_OPERATION_TIMEDOUT) {
      // Once connected, only the overall deadline can time the exchange out. libcurl's own
      // clock may fire a hair before ours reads the deadline, so the clock is not asked.
      curl_off_t connectUs = 0;
      const bool connected = curl_easy_getinfo(h, CURLINFO_CONNECT_TIME_T, &connectUs) == CURLE_OK && connectUs > 0;
      if (connected || deadlineMs <= options.connectTimeoutMs) return fail("request deadline passed");
    }
    if (transfer.overCap || result == CURLE_FILESIZE_EXCEEDED) return fail("reply too large");
    return fail(curl_easy_strerror(result));
  }
  long code = -1;
  if (curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &code) != CURLE_OK || code <= 0) return fail("no status");
  if (status) *status = static_cast<int>(code);
  if (reply) *reply = std::move(received);
  return 0;
}

// The scheme, host and port set as parts, not pasted into a text: a host that carries a
// path, a query or credentials is refused.
UrlPtr baseHandle(const HttpRequest& request) {
  const std::string& hostName = request.host();
  if (!ready() || hostName.empty()) return nullptr;
  UrlPtr url(curl_url());
  if (!url) return nullptr;
  const std::string scheme = request.scheme().empty() ? "http" : request.scheme();
  const std::uint16_t port = request.port();
  const bool bareIpv6 = hostName.find(':') != std::string::npos && hostName.front() != '[';
  const std::string host = bareIpv6 ? "[" + hostName + "]" : hostName;
  if (curl_url_set(url.get(), CURLUPART_SCHEME, scheme.c_str(), 0) != CURLUE_OK ||
      curl_url_set(url.get(), CURLUPART_HOST, host.c_str(), 0) != CURLUE_OK ||
      (port != 0 && curl_url_set(url.get(), CURLUPART_PORT, std::to_string(port).c_str(), 0) != CURLUE_OK) ||
      curl_url_set(url.get(), CURLUPART_PATH, "/", 0) != CURLUE_OK)
    return nullptr;
  return url;
}

// base: the request's base address text, made here when empty and kept by the caller.
Target targetFor(const HttpRequest& request, const std::string& relativePath, std::string& base) {
  // Command names are plain relative paths: appended to the base address, which was made from
  // checked parts once, they need no resolving, which costs more than the rest of preparing a
  // request.
  const std::string_view path = std::string_view(relativePath).substr(0, relativePath.find_first_of("?#"));
  const bool plain = !path.empty() && path.find_first_not_of(kPlainPathCharacters) == std::string::npos &&
                     path.front() != '/' && path.find("..") == std::string::npos && path.find("./") != 0;
  if (plain) {
    if (base.empty()) {
      UrlPtr url = baseHandle(request);
      if (!url || !urlPart(url.get(), CURLUPART_URL, base) || base.empty() || base.back() != '/') {
        base.clear();
        return {};
      }
    }
    Target target;
    target.text.reserve(base.size() + path.size());
    target.text.append(base).append(path);
    return target;
  }
  UrlPtr url = baseHandle(request);
  if (!url || curl_url_set(url.get(), CURLUPART_URL, relativePath.c_str(),
                           CURLU_NON_SUPPORT_SCHEME | CURLU_ALLOW_SPACE) != CURLUE_OK)
    return {};
  return Target{std::move(url), std::string()};
}

}  // namespace

HttpTransferSlot::HttpTransferSlot() = default;
HttpTransferSlot::~HttpTransferSlot() = default;
HttpTransferSlot::HttpTransferSlot(const HttpTransferSlot&) {}
HttpTransferSlot& HttpTransferSlot::operator=(const HttpTransferSlot& other) {
  if (this != &other) cache_.reset();
  return *this;
}
HttpTransferSlot::HttpTransferSlot(HttpTransferSlot&&) noexcept = default;
HttpTransferSlot& HttpTransferSlot::operator=(HttpTransferSlot&&) noexcept = default;

HttpTransferCache& HttpTransferSlot::get() {
  if (!cache_) cache_ = std::make_unique<HttpTransferCache>();
  return *cache_;
}

void HttpTransferSlot::baseChanged() {
  if (cache_) cache_->base.clear();
}

int HttpOptions::deadlineMs() const {
  if (requestDeadlineMs > 0) return requestDeadlineMs;
  const long long derived = static_cast<long long>(std::max(1, connectTimeoutMs)) +
                            static_cast<long long>(kDeadlineReceiveTimeouts) * std::max(1, receiveTimeoutMs);
  return static_cast<int>(std::min<long long>(derived, std::numeric_limits<int>::max()));
}

HttpRequest::HttpRequest(std::string scheme, std::string host, std::uint16_t port)
    : scheme_(std::move(scheme)), host_(std::move(host)), port_(port) {}

HttpRequest& HttpRequest::setScheme(const std::string& scheme) {
  if (scheme != scheme_) transfer_.baseChanged();
  scheme_ = scheme;
  return *this;
}

HttpRequest& HttpRequest::setHost(const std::string& host) {
  if (host != host_) transfer_.baseChanged();
  host_ = host;
  return *this;
}

HttpRequest& HttpRequest::setPort(std::uint16_t port) {
  if (port != port_) transfer_.baseChanged();
  port_ = port;
  return *this;
}

HttpRequest& HttpRequest::setHeader(const std::string& name, const std::string& value) {
  headers_[name] = value;
  return *this;
}

HttpRequest& HttpRequest::setCredentials(const std::string& user, const std::string& password) {
  return setUser(user).setPassword(password);
}

HttpRequest& HttpRequest::setUser(const std::string& user) {
  user_ = user;
  return *this;
}

HttpRequest& HttpRequest::setPassword(const std::string& password) {
  password_.assign(password);
  return *this;
}

HttpRequest& HttpRequest::setOptions(const HttpOptions& options) {
  options_ = options;
  return *this;
}

std::string HttpRequest::baseUrl() const {
  UrlPtr url = baseHandle(*this);
  std::string out;
  return url && urlPart(url.get(), CURLUPART_URL, out) ? out : std::string();
}

std::string HttpRequest::makeUrl(const std::string& relativePath) const {
  const std::string base = baseUrl();
  return base.empty() ? std::string() : combineUrl(base, relativePath);
}

int HttpRequest::get(const std::string& path, std::string* reply, int* status) const {
  return send(path, nullptr, reply, status);
}

int HttpRequest::post(const std::string& path, const std::string& body, std::string* reply, int* status) const {
  return send(path, &body, reply, status);
}

int HttpRequest::send(const std::string& path, const std::string* body, std::string* reply, int* status) const {
  if (status) *status = -1;
  HttpTransferCache& cache = transfer_.get();
  Target target = targetFor(*this, path, cache.base);
  if (!target.handle && target.text.empty()) {
    lastError_ = "bad address";
    return -1;
  }
  return exchange(std::move(target), headers_, user_, password_.get(), body, reply, status, options_, &lastError_,
                  &cache);
}

int httpGet(const std::string& url, const HttpHeaders& headers, const std::string& user, const std::string& password,
            std::string* reply, int* status, const HttpOptions& options, std::string* error) {
  if (!ready()) {
    if (status) *status = -1;
    if (error) *error = "libcurl unavailable";
    return -1;
  }
  return exchange(Target{parseUrl(url, 0), std::string()}, headers, user, password, nullptr, reply, status, options,
                  error, nullptr);
}

int httpPost(const std::string& url, const HttpHeaders& headers, const std::string& user, const std::string& password,
             const std::string& body, std::string* reply, int* status, const HttpOptions& options, std::string* error) {
  if (!ready()) {
    if (status) *status = -1;
    if (error) *error = "libcurl unavailable";
    return -1;
  }
  return exchange(Target{parseUrl(url, 0), std::string()}, headers, user, password, &body, reply, status, options,
                  error, nullptr);
}

std::string combineUrl(const std::string& base, const std::string& relative) {
  UrlPtr url = parseUrl(base, CURLU_NON_SUPPORT_SCHEME);
  if (!url) return {};
  if (curl_url_set(url.get(), CURLUPART_URL, relative.c_str(), CURLU_NON_SUPPORT_SCHEME | CURLU_ALLOW_SPACE) !=
      CURLUE_OK)
    return {};
  std::string out;
  if (!urlPart(url.get(), CURLUPART_URL, out)) return {};
  return out;
}

bool splitUrl(const std::string& url, std::string& scheme, std::string& host, std::uint16_t& port, std::string& path,
              std::string& extra) {
  UrlPtr handle = parseUrl(url, CURLU_NON_SUPPORT_SCHEME | CURLU_ALLOW_SPACE);
  if (!handle) return false;
  std::string s, h, p, portText, query, fragment;
  if (!urlPart(handle.get(), CURLUPART_SCHEME, s)) return false;
  if (!urlPart(handle.get(), CURLUPART_HOST, h, CURLU_URLDECODE)) h.clear();
  if (!urlPart(handle.get(), CURLUPART_PORT, portText, CURLU_DEFAULT_PORT)) portText = "0";
  if (!urlPart(handle.get(), CURLUPART_PATH, p, CURLU_URLDECODE)) return false;
  const bool hasQuery = urlPart(handle.get(), CURLUPART_QUERY, query, CURLU_URLDECODE);
  const bool hasFragment = urlPart(handle.get(), CURLUPART_FRAGMENT, fragment, CURLU_URLDECODE);
  const unsigned long portNumber = std::strtoul(portText.c_str(), nullptr, 10);
  if (portNumber > 65535) return false;
  scheme = s;
  host = h;
  port = static_cast<std::uint16_t>(portNumber);
  path = p;
  extra.clear();
  if (hasQuery) extra += "?" + query;
  if (hasFragment) extra += "#" + fragment;
  return true;
}

bool hasUrlScheme(const std::string& url) {
  UrlPtr handle = parseUrl(url, CURLU_NON_SUPPORT_SCHEME | CURLU_ALLOW_SPACE);
  std::string scheme;
  return handle && urlPart(handle.get(), CURLUPART_SCHEME, scheme) && !scheme.empty();
}

bool canonicalizeUrl(const std::string& url, std::string& out) {
  UrlPtr handle = parseUrl(url, CURLU_NON_SUPPORT_SCHEME | CURLU_ALLOW_SPACE | CURLU_URLENCODE);
  std::string text;
  if (!handle || !urlPart(handle.get(), CURLUPART_URL, text)) return false;
  out = text;
  return true;
}

bool decodeUrl(const std::string& url, std::string& out) {
  if (!ready()) return false;
  int length = 0;
  if (url.size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) return false;
  zyr::curl::Text text(curl_easy_unescape(nullptr, url.data(), static_cast<int>(url.size()), &length));
  if (!text) return false;
  out.assign(text.get(), static_cast<std::size_t>(length));
  return true;
}
