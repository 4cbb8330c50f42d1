#pragma once

#include <deque>
#include <map>
#include <mutex>
#include <string>

#include "SimDevice.h"

// HTTP authentication from the device's side: the challenge of a 401 and the check of the
// client's Authorization header, Basic (RFC 7617) or Digest with MD5 and qop "auth" (RFC 7616).
class SimHttpAuth {
 public:
  static constexpr const char* kRealm = "IP Camera";

  // The WWW-Authenticate value of a 401; a Digest challenge carries a fresh nonce.
  std::string challenge(SimAuth scheme);
  bool check(SimAuth scheme, const std::string& user, const std::string& password, const std::string& method,
             const std::string& target, const std::string& authorization);

  static std::string md5Hex(const std::string& text);
  // Lower-case hexadecimal digits of the bytes.
  static std::string hex(const unsigned char* data, std::size_t size);
  // key=value and key="value" pairs of a Digest header (after the scheme word).
  static std::map<std::string, std::string> parseParameters(const std::string& text);

 private:
  bool knownNonce(const std::string& nonce);

  std::mutex mutex_;
  std::deque<std::string> nonces_;
};
