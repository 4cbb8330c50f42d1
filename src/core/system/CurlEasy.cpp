/*
 * Starts libcurl, makes preset transfer handles and grows header lists and reply buffers.
 * deviceTransfer calls ready first, so global initialisation is over before a handle exists.
 */
#include "core/system/CurlEasy.h"

#include <mutex>

namespace zyr::curl {

bool ready() {
  static std::once_flag once;
  static CURLcode result = CURLE_FAILED_INIT;
  // Concurrent first callers wait here; a failure is remembered and not retried.
  std::call_once(once, [] { result = curl_global_init(CURL_GLOBAL_DEFAULT); });
  return result == CURLE_OK;
}

Easy deviceTransfer(const char* protocols) {
  if (!ready()) return nullptr;
  Easy easy(curl_easy_init());
  if (!easy) return nullptr;
  CURL* h = easy.get();
  curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, protocols);
  curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(h, CURLOPT_USERAGENT, kUserAgent);
  curl_easy_setopt(h, CURLOPT_PROXY, "");
  curl_easy_setopt(h, CURLOPT_NOPROXY, "*");
  curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L);
  return easy;
}

bool appendHeader(List& list, const std::string& line) {
  curl_slist* grown = curl_slist_append(list.get(), line.c_str());
  if (!grown) return false;
  // On success the old head stays the head of the grown list.
  (void)list.release();
  list.reset(grown);
  return true;
}

std::size_t appendCapped(std::string& out, std::size_t cap, const char* data, std::size_t n, bool& overCap) {
  // Subtracting from cap avoids an overflowing sum: with cap 100, 90 bytes held and n 20, 90 > 80
  // refuses the data.
  if (n > cap || out.size() > cap - n) {
    overCap = true;
    return 0;
  }
  out.append(data, n);
  return n;
}

}  // namespace zyr::curl
