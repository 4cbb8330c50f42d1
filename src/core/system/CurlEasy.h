#pragma once

// What every HTTP exchange of the program shares with libcurl: owning handles, the one global
// initialisation, a transfer handle with the options every device request wants, and a reply
// buffer with a cap. Any thread; one handle is used by one thread at a time.

#include <curl/curl.h>

#include <cstddef>
#include <memory>
#include <string>

namespace zyr::curl {

struct EasyFree {
  void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
struct UrlFree {
  void operator()(CURLU* url) const { curl_url_cleanup(url); }
};
struct ListFree {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
struct TextFree {
  void operator()(char* text) const { curl_free(text); }
};
using Easy = std::unique_ptr<CURL, EasyFree>;
using Url = std::unique_ptr<CURLU, UrlFree>;
using List = std::unique_ptr<curl_slist, ListFree>;
using Text = std::unique_ptr<char, TextFree>;

// The user agent the devices have always been sent.
inline constexpr const char* kUserAgent = "ZYR Tool";

// curl_global_init, once: it may not race with itself or with the making of a handle, so
// every path into libcurl passes here first. False when libcurl cannot start.
bool ready();

// A new transfer handle for a device on the local network: our user agent, no signals (the
// time-outs must not use them on worker threads), never a proxy whatever the environment
// says, no redirects, and only the given protocols ("http" or "http,https"). Null when libcurl
// cannot start or is out of memory.
Easy deviceTransfer(const char* protocols);

// Adds one header line; false, with the list unchanged, when out of memory.
bool appendHeader(List& list, const std::string& line);

// The body of a write callback: appends data to out unless that would pass cap bytes. The
// count for libcurl: n when taken, 0 (which ends the transfer) with overCap set when not.
std::size_t appendCapped(std::string& out, std::size_t cap, const char* data, std::size_t n, bool& overCap);

}  // namespace zyr::curl
