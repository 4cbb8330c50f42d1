#pragma once

#include <string>
#include <string_view>

// What a SETIP request carries in place of the device's password (docs/search-protocol.md): the
// password never goes on the wire, in the clear or otherwise. The key is PBKDF2-HMAC-SHA256 of
// the password, salted with the nonce of the device's last search answer; the proof is
// HMAC-SHA256 under that key of the request's MAC, Request token, nonce and body, as hexadecimal
// digits. A captured request proves nothing for another token, nonce or body.
class DrelixSetIpProof {
 public:
  static constexpr int kIterations = 4096;
  static constexpr const char* kSaltPrefix = "DRS/1 SETIP ";
  static constexpr const char* kProofLabel = "DRS/1 SETIP PROOF";

  // 64 lower-case hexadecimal digits; empty when the digest cannot be taken or the nonce is empty.
  static std::string compute(std::string_view password, const std::string& nonce, const std::string& mac,
                             const std::string& requestId, const std::string& body);
};
