/*
 * Issues WWW-Authenticate values and checks the Authorization header that comes back. The two
 * halves meet in nonces_: challenge adds a nonce under mutex_, and check accepts a Digest answer
 * only while that nonce is still listed. A Digest client therefore needs a challenge from this
 * same object first, while Basic needs no stored state. The parsing and hashing helpers keep no
 * state.
 */
#include "SimHttpAuth.h"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <vector>

namespace {

// Once a 257th nonce is stored the oldest goes, and a client still using that one must take a new
// challenge.
constexpr std::size_t kNoncesKept = 256;

std::string lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

// Base64 gives 4 characters for every 3 bytes begun, and EVP_EncodeBlock adds a NUL it does not
// count: 10 bytes need 17, and n is 16.
std::string encodeBase64(const std::string& text) {
  std::vector<unsigned char> out(4 * ((text.size() + 2) / 3) + 1);
  const int n =
      EVP_EncodeBlock(out.data(), reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
  return std::string(reinterpret_cast<const char*>(out.data()), static_cast<std::size_t>(n));
}

}  // namespace

std::string SimHttpAuth::hex(const unsigned char* data, std::size_t size) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  for (std::size_t i = 0; i < size; ++i) {
    out += digits[data[i] >> 4];
    out += digits[data[i] & 0x0F];
  }
  return out;
}

std::string SimHttpAuth::md5Hex(const std::string& text) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  if (!EVP_Digest(text.data(), text.size(), digest, &size, EVP_md5(), nullptr)) return {};
  return hex(digest, size);
}

// Keys are lower-cased, values keep their case, and a repeated key keeps its last value.
std::map<std::string, std::string> SimHttpAuth::parseParameters(const std::string& text) {
  std::map<std::string, std::string> out;
  std::size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && (text[i] == ' ' || text[i] == ',' || text[i] == '\t')) ++i;
    const std::size_t keyStart = i;
    while (i < text.size() && text[i] != '=' && text[i] != ',') ++i;
    std::string key = lower(text.substr(keyStart, i - keyStart));
    while (!key.empty() && key.back() == ' ') key.pop_back();
    // A piece without "=" is dropped; the next pass skips its comma.
    if (i >= text.size() || text[i] != '=') continue;
    ++i;
    while (i < text.size() && text[i] == ' ') ++i;
    std::string value;
    if (i < text.size() && text[i] == '"') {
      ++i;
      while (i < text.size() && text[i] != '"') {
        // A backslash makes the next character literal, so an escaped quote does not end the
        // value.
        if (text[i] == '\\' && i + 1 < text.size()) ++i;
        value += text[i++];
      }
      // Steps over the closing quote. If it is missing, i ends one past the size, which the loop
      // conditions allow for.
      ++i;
    } else {
      const std::size_t valueStart = i;
      while (i < text.size() && text[i] != ',') ++i;
      value = text.substr(valueStart, i - valueStart);
      while (!value.empty() && value.back() == ' ') value.pop_back();
    }
    if (!key.empty()) out[key] = value;
  }
  return out;
}

std::string SimHttpAuth::challenge(SimAuth scheme) {
  if (scheme == SimAuth::Basic) return std::string("Basic realm=\"") + kRealm + "\"";
  unsigned char random[16];
  if (RAND_bytes(random, sizeof random) != 1) return {};
  const std::string nonce = hex(random, sizeof random);
  {
    std::lock_guard<std::mutex> guard(mutex_);
    nonces_.push_back(nonce);
    if (nonces_.size() > kNoncesKept) nonces_.pop_front();
  }
  return std::string("Digest realm=\"") + kRealm + "\", qop=\"auth\", nonce=\"" + nonce +
         "\", opaque=\"5ccc069c403ebaf9f0171e9517f40e41\", algorithm=MD5";
}

bool SimHttpAuth::knownNonce(const std::string& nonce) {
  std::lock_guard<std::mutex> guard(mutex_);
  return std::find(nonces_.begin(), nonces_.end(), nonce) != nonces_.end();
}

bool SimHttpAuth::check(SimAuth scheme, const std::string& user, const std::string& password, const std::string& method,
                        const std::string& target, const std::string& authorization) {
  if (scheme == SimAuth::None) return true;
  const std::size_t space = authorization.find(' ');
  if (space == std::string::npos) return false;
  const std::string kind = lower(authorization.substr(0, space));
  const std::string rest = authorization.substr(space + 1);
  if (scheme == SimAuth::Basic) return kind == "basic" && rest == encodeBase64(user + ":" + password);
  if (kind != "digest") return false;

  auto p = parseParameters(rest);
  // A missing parameter reads as empty, and an empty nonce is never known because the stored ones
  // have 32 digits.
  if (p["username"] != user || p["realm"] != kRealm || p["uri"] != target || !knownNonce(p["nonce"])) return false;
  if (!p["algorithm"].empty() && lower(p["algorithm"]) != "md5") return false;
  const std::string ha1 = md5Hex(user + ":" + kRealm + ":" + password);
  const std::string ha2 = md5Hex(method + ":" + target);
  std::string expected;
  // Without qop the hash takes the older form, which leaves out nc and cnonce; a qop other than
  // "auth" is refused.
  if (p["qop"].empty())
    expected = md5Hex(ha1 + ":" + p["nonce"] + ":" + ha2);
  else if (p["qop"] == "auth")
    expected = md5Hex(ha1 + ":" + p["nonce"] + ":" + p["nc"] + ":" + p["cnonce"] + ":auth:" + ha2);
  else
    return false;
  return lower(p["response"]) == expected;
}
