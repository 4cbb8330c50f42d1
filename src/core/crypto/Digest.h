#pragma once

// MD5 (RFC 1321) and SHA-1 (FIPS 180-1) over OpenSSL's EVP digests. Safe to call from any thread.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

struct evp_md_ctx_st;

namespace zyr {

constexpr std::size_t kMd5Size = 16;
constexpr std::size_t kSha1Size = 20;
constexpr std::size_t kSha256Size = 32;
// 32 hexadecimal digits and the terminating zero.
constexpr std::size_t kMd5HexBufferSize = 33;

// Incremental MD5: md5Init, any number of md5Update, md5Final; the digest is then in `digest`.
struct Md5Context {
  Md5Context();
  ~Md5Context();
  Md5Context(const Md5Context&) = delete;
  Md5Context& operator=(const Md5Context&) = delete;

  std::array<std::uint8_t, kMd5Size> digest{};

  struct EvpFree {
    void operator()(evp_md_ctx_st* ctx) const;
  };
  std::unique_ptr<evp_md_ctx_st, EvpFree> evp;
};

// Each returns false only when OpenSSL cannot run the digest (no memory, digest disabled).
bool md5Init(Md5Context& ctx);
bool md5Update(Md5Context& ctx, const void* data, std::size_t length);
bool md5Final(Md5Context& ctx);

// 32 hexadecimal digits, lower case when lowerCase is true.
std::string md5DigestToHex(std::span<const std::uint8_t, kMd5Size> digest, bool lowerCase);
bool md5Digest(const void* data, std::size_t length, std::span<std::uint8_t, kMd5Size> out);
// md5Digest then md5DigestToHex; an empty text when the digest cannot be taken.
std::string md5Hex(const void* data, std::size_t length, bool lowerCase);

// Writes 32 hexadecimal digits and a zero into out: upper case when upperCase is true (note: the
// opposite sense of md5Hex). False (out empty) for a negative length or null data with a length.
bool md5ToHex(const char* data, int length, char (&out)[kMd5HexBufferSize], bool upperCase);

bool sha1Digest(const void* data, std::size_t length, std::span<std::uint8_t, kSha1Size> out);

// HMAC-SHA256 (RFC 2104) of data under key.
bool hmacSha256(std::span<const std::uint8_t> key, const void* data, std::size_t length,
                std::span<std::uint8_t, kSha256Size> out);
// PBKDF2 (RFC 8018) with HMAC-SHA256: out.size() bytes of key from secret and salt.
bool pbkdf2Sha256(std::string_view secret, std::string_view salt, int iterations, std::span<std::uint8_t> out);

}  // namespace zyr
