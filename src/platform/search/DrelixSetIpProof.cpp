/*
 * Derives a key from password and nonce, then signs the joined request fields; a failing step
 * yields an empty string.
 */
#include "platform/search/DrelixSetIpProof.h"

#include <array>
#include <cstdint>

#include "core/crypto/Digest.h"
#include "core/crypto/Wiped.h"
#include "core/text/StringUtil.h"

std::string DrelixSetIpProof::compute(std::string_view password, const std::string& nonce, const std::string& mac,
                                      const std::string& requestId, const std::string& body) {
  if (nonce.empty()) return {};
  zyr::SecretBytes key(zyr::kSha256Size);
  if (!zyr::pbkdf2Sha256(password, std::string(kSaltPrefix) + nonce, kIterations, key.get())) return {};
  // The receiver must join the same fields in this order; body comes last, so line breaks inside
  // it cannot shift an earlier field.
  const std::string message = std::string(kProofLabel) + "\n" + mac + "\n" + requestId + "\n" + nonce + "\n" + body;
  std::array<std::uint8_t, zyr::kSha256Size> proof{};
  if (!zyr::hmacSha256(key.get(), message.data(), message.size(), proof)) return {};
  return zyr::toHex(proof.data(), proof.size());
}
