#include "core/crypto/Digest.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <cstdint>

#include "core/crypto/OpenSslHandles.h"
#include "core/crypto/Wiped.h"
#include "core/text/StringUtil.h"

namespace zyr {

namespace {

// Fetched once: an implicit fetch on every digest costs more than hashing a short text.
const EVP_MD* md5Algorithm() {
  static const ossl::Md md(EVP_MD_fetch(nullptr, "MD5", nullptr));
  return md.get();
}

const EVP_MD* sha1Algorithm() {
  static const ossl::Md md(EVP_MD_fetch(nullptr, "SHA1", nullptr));
  return md.get();
}

bool oneShot(const EVP_MD* md, const void* data, std::size_t length, unsigned char* out) {
  if (!md || (!data && length > 0)) return false;
  static const unsigned char kEmpty = 0;
  return EVP_Digest(data ? data : &kEmpty, length, out, nullptr, md, nullptr) == 1;
}

}  // namespace

void Md5Context::EvpFree::operator()(evp_md_ctx_st* ctx) const { EVP_MD_CTX_free(ctx); }

Md5Context::Md5Context() = default;
Md5Context::~Md5Context() { zyr::wipeBytes(digest.data(), digest.size()); }

bool md5Init(Md5Context& ctx) {
  ctx.digest.fill(0);
  if (!ctx.evp) ctx.evp.reset(EVP_MD_CTX_new());
  return ctx.evp && md5Algorithm() && EVP_DigestInit_ex(ctx.evp.get(), md5Algorithm(), nullptr) == 1;
}

bool md5Update(Md5Context& ctx, const void* data, std::size_t length) {
  if (!ctx.evp || (!data && length > 0)) return false;
  if (length == 0) return true;
  return EVP_DigestUpdate(ctx.evp.get(), data, length) == 1;
}

bool md5Final(Md5Context& ctx) {
  if (!ctx.evp) return false;
  unsigned int size = 0;
  return EVP_DigestFinal_ex(ctx.evp.get(), ctx.digest.data(), &size) == 1 && size == kMd5Size;
}

std::string md5DigestToHex(std::span<const std::uint8_t, kMd5Size> digest, bool lowerCase) {
  std::string text(2 * kMd5Size, '0');
  writeHex(digest.data(), digest.size(), text.data(), !lowerCase);
  return text;
}

bool md5Digest(const void* data, std::size_t length, std::span<std::uint8_t, kMd5Size> out) {
  return oneShot(md5Algorithm(), data, length, out.data());
}

std::string md5Hex(const void* data, std::size_t length, bool lowerCase) {
  std::array<std::uint8_t, kMd5Size> digest{};
  if (!md5Digest(data, length, digest)) return {};
  std::string text = md5DigestToHex(digest, lowerCase);
  zyr::wipeBytes(digest.data(), digest.size());
  return text;
}

bool md5ToHex(const char* data, int length, char (&out)[kMd5HexBufferSize], bool upperCase) {
  out[0] = '\0';
  if (length < 0 || (!data && length > 0)) return false;
  std::array<std::uint8_t, kMd5Size> digest{};
  const bool ok = md5Digest(data, static_cast<std::size_t>(length), digest);
  if (ok) {
    writeHex(digest.data(), digest.size(), out, upperCase);
    out[2 * kMd5Size] = '\0';
  }
  // The digest of a password must not linger on the stack.
  zyr::wipeBytes(digest.data(), digest.size());
  return ok;
}

bool sha1Digest(const void* data, std::size_t length, std::span<std::uint8_t, kSha1Size> out) {
  return oneShot(sha1Algorithm(), data, length, out.data());
}

bool hmacSha256(std::span<const std::uint8_t> key, const void* data, std::size_t length,
                std::span<std::uint8_t, kSha256Size> out) {
  if (key.size() > static_cast<std::size_t>(INT32_MAX) || (length > 0 && !data)) return false;
  unsigned int written = 0;
  const unsigned char* result = HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()),
                                     static_cast<const unsigned char*>(data), length, out.data(), &written);
  return result && written == kSha256Size;
}

bool pbkdf2Sha256(std::string_view secret, std::string_view salt, int iterations, std::span<std::uint8_t> out) {
  if (iterations < 1 || secret.size() > static_cast<std::size_t>(INT32_MAX) ||
      salt.size() > static_cast<std::size_t>(INT32_MAX) || out.size() > static_cast<std::size_t>(INT32_MAX))
    return false;
  return PKCS5_PBKDF2_HMAC(secret.data(), static_cast<int>(secret.size()),
                           reinterpret_cast<const unsigned char*>(salt.data()), static_cast<int>(salt.size()),
                           iterations, EVP_sha256(), static_cast<int>(out.size()), out.data()) == 1;
}

}  // namespace zyr
