#pragma once

#include <string>
#include <string_view>

#include "core/crypto/Wiped.h"

// HTTP Digest authentication of RTSP requests: the challenge of a WWW-Authenticate header, read
// parameter by parameter, and the Authorization header answering it (with qop=auth when the
// challenge offers it). Not thread-safe; the client guards it.
class RtspDigest {
 public:
  struct Challenge {
    std::string realm;
    std::string nonce;
    std::string opaque;
    std::string algorithm;
    bool qopAuth = false;  // "auth" among the offered qop values
    bool stale = false;    // stale=TRUE: the nonce ran out, the credentials were right
  };

  // The Digest challenge among a reply's WWW-Authenticate headers; false when there is none or
  // it lacks a realm or nonce.
  static bool parseChallenge(std::string_view reply, Challenge& out);

  void setChallenge(const Challenge& challenge);
  void clear();
  bool active() const { return !challenge_.nonce.empty(); }
  const Challenge& challenge() const { return challenge_; }

  // The whole header line, CRLF included. The client nonce is fresh for each call unless one is
  // given.
  std::string authorization(std::string_view method, std::string_view uri, std::string_view user,
                            const zyr::SecretText& password, std::string_view clientNonce = {});

 private:
  Challenge challenge_;
  unsigned nonceCount_ = 0;
};
