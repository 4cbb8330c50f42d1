#include "preview/rtsp/RtspDigest.h"

#include <cstdio>
#include <random>

#include "core/crypto/Digest.h"

namespace {

std::string md5(std::string_view text) { return zyr::md5Hex(text.data(), text.size(), true); }

// A quoted-string: quotes and backslashes escaped.
std::string quoted(std::string_view text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') out.push_back('\\');
    out.push_back(c);
  }
  return out + "\"";
}

std::string cnonce() {
  static thread_local std::mt19937_64 generator{std::random_device{}()};
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(generator()));
  return text;
}

}  // namespace

void RtspDigest::setChallenge(const Challenge& challenge) {
  challenge_ = challenge;
  nonceCount_ = 0;
}

void RtspDigest::clear() {
  challenge_ = Challenge{};
  nonceCount_ = 0;
}

std::string RtspDigest::authorization(std::string_view method, std::string_view uri, std::string_view user,
                                      const zyr::SecretText& password, std::string_view clientNonce) {
  zyr::SecretText a1;
  a1.get().append(user).append(":").append(challenge_.realm).append(":").append(password.get());
  const zyr::SecretText ha1(md5(a1.get()));
  const std::string ha2 = md5(std::string(method) + ":" + std::string(uri));
  std::string line = "Authorization: Digest username=" + quoted(user) + ", realm=" + quoted(challenge_.realm) +
                     ", nonce=" + quoted(challenge_.nonce) + ", uri=" + quoted(uri);
  if (challenge_.qopAuth) {
    char count[9];
    std::snprintf(count, sizeof count, "%08x", ++nonceCount_);
    const std::string client = clientNonce.empty() ? cnonce() : std::string(clientNonce);
    const std::string response = md5(ha1.get() + ":" + challenge_.nonce + ":" + count + ":" + client + ":auth:" + ha2);
    line += ", response=\"" + response + "\", qop=auth, nc=" + count + ", cnonce=\"" + client + "\"";
  } else {
    line += ", response=\"" + md5(ha1.get() + ":" + challenge_.nonce + ":" + ha2) + "\"";
  }
  if (!challenge_.opaque.empty()) line += ", opaque=" + quoted(challenge_.opaque);
  if (!challenge_.algorithm.empty()) line += ", algorithm=MD5";
  return line + "\r\n";
}
