#include "device/framed/CommandCipher.h"

#include <openssl/evp.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <memory>

#include "core/crypto/Wiped.h"
#include "core/text/StringUtil.h"
#include "log/LogObject.h"

namespace zyr {

namespace {

constexpr std::uint32_t kCrcPolynomial = 0xEDB88320u;

constexpr std::array<std::uint32_t, 256> makeCrcTable() {
  std::array<std::uint32_t, 256> table{};
  for (std::uint32_t i = 0; i < 256; ++i) {
    std::uint32_t c = i;
    for (int bit = 0; bit < 8; ++bit) c = (c & 1) ? kCrcPolynomial ^ (c >> 1) : c >> 1;
    table[i] = c;
  }
  return table;
}

constexpr std::array<std::uint32_t, 256> kCrcTable = makeCrcTable();
static_assert(kCrcTable[1] == 0x77073096u && kCrcTable[255] == 0x2D02EF8Du);

struct CipherCtxFree {
  void operator()(EVP_CIPHER_CTX* ctx) const { EVP_CIPHER_CTX_free(ctx); }
};

const EVP_CIPHER* aes128Ecb() {
  struct CipherFree {
    void operator()(EVP_CIPHER* cipher) const { EVP_CIPHER_free(cipher); }
  };
  static const std::unique_ptr<EVP_CIPHER, CipherFree> cipher(EVP_CIPHER_fetch(nullptr, "AES-128-ECB", nullptr));
  return cipher.get();
}

// ECB without padding; the caller has checked that length is whole blocks.
bool runAes(bool encrypt, const std::uint8_t* in, std::size_t length, const std::uint8_t* key, std::uint8_t* out) {
  const std::unique_ptr<EVP_CIPHER_CTX, CipherCtxFree> ctx(EVP_CIPHER_CTX_new());
  if (!ctx || !aes128Ecb() || EVP_CipherInit_ex(ctx.get(), aes128Ecb(), nullptr, key, nullptr, encrypt ? 1 : 0) != 1 ||
      EVP_CIPHER_CTX_set_padding(ctx.get(), 0) != 1)
    return false;
  // EVP takes int lengths; whole blocks in parts keep in-place work valid.
  constexpr std::size_t kPart = (INT_MAX / kCommandCipherBlock) * kCommandCipherBlock;
  for (std::size_t done = 0; done < length;) {
    const std::size_t part = std::min(kPart, length - done);
    int written = 0;
    if (EVP_CipherUpdate(ctx.get(), out + done, &written, in + done, static_cast<int>(part)) != 1 ||
        static_cast<std::size_t>(written) != part)
      return false;
    done += part;
  }
  unsigned char tail[kCommandCipherBlock];
  int tailLength = 0;
  return EVP_CipherFinal_ex(ctx.get(), tail, &tailLength) == 1 && tailLength == 0;
}

std::vector<std::uint8_t> paddedCipher(bool encrypt, const std::uint8_t* data, std::size_t length,
                                       std::string_view keyText) {
  if (!data && length > 0) return {};
  std::vector<std::uint8_t> buffer(commandPaddedLength(length), 0);
  if (length > 0) std::memcpy(buffer.data(), data, length);
  auto key = commandKeyFromText(keyText);
  const bool ok = buffer.empty() || runAes(encrypt, buffer.data(), buffer.size(), key.data(), buffer.data());
  zyr::wipeBytes(key.data(), key.size());
  if (!ok) {
    ZYR_LOG(3, "command data cipher failed on %zu bytes", length);
    zyr::wipeBytes(buffer.data(), buffer.size());
    return {};
  }
  return buffer;
}

bool inPlace(bool encrypt, std::uint8_t* data, std::size_t length, std::string_view keyText) {
  if (!data || length % kCommandCipherBlock != 0) return false;
  if (length == 0) return true;
  auto key = commandKeyFromText(keyText);
  const bool ok = runAes(encrypt, data, length, key.data(), data);
  zyr::wipeBytes(key.data(), key.size());
  return ok;
}

}  // namespace

std::array<std::uint8_t, kCommandCipherKeySize> commandKeyFromText(std::string_view keyText) {
  std::array<std::uint8_t, kCommandCipherKeySize> key{};
  std::vector<unsigned char> bytes;
  fromHex(keyText.substr(0, 2 * kCommandCipherKeySize), bytes);
  std::copy(bytes.begin(), bytes.end(), key.begin());
  zyr::wipeBytes(bytes.data(), bytes.size());
  return key;
}

std::vector<std::uint8_t> encryptCommandData(const std::uint8_t* data, std::size_t length, std::string_view keyText) {
  return paddedCipher(true, data, length, keyText);
}

std::vector<std::uint8_t> decryptCommandData(const std::uint8_t* data, std::size_t length, std::string_view keyText) {
  return paddedCipher(false, data, length, keyText);
}

bool encryptCommandDataInPlace(std::uint8_t* data, std::size_t length, std::string_view keyText) {
  return inPlace(true, data, length, keyText);
}

bool decryptCommandDataInPlace(std::uint8_t* data, std::size_t length, std::string_view keyText) {
  return inPlace(false, data, length, keyText);
}

int encryptBlocks(const std::uint8_t* in, std::size_t length, const std::uint8_t* key, std::size_t keyLength,
                  std::uint8_t* out) {
  if (length % kCommandCipherBlock != 0 || (length > 0 && (!in || !out))) return kEncryptBadLength;
  if (keyLength != kCommandCipherKeySize || !key) return kEncryptBadKey;
  if (length == 0) return kCipherOk;
  return runAes(true, in, length, key, out) ? kCipherOk : kCipherFailed;
}

int decryptBlocks(const std::uint8_t* in, std::size_t length, const std::uint8_t* key, std::size_t keyLength,
                  std::uint8_t* out) {
  if (length % kCommandCipherBlock != 0 || (length > 0 && (!in || !out))) return kDecryptBadLength;
  if (keyLength != kCommandCipherKeySize || !key) return kDecryptBadKey;
  if (length == 0) return kCipherOk;
  return runAes(false, in, length, key, out) ? kCipherOk : kCipherFailed;
}

int decryptAndCheck(const std::uint8_t* data, std::size_t length, std::uint32_t expectedCrc, std::string_view keyText,
                    std::vector<std::uint8_t>& out) {
  out = decryptCommandData(data, length, keyText);
  if (out.size() != commandPaddedLength(length)) return kCipherFailed;
  return crc32(0, out.data(), out.size()) == expectedCrc ? kCipherOk : kCrcMismatch;
}

std::uint32_t crc32(std::uint32_t initial, const std::uint8_t* data, std::size_t length) {
  std::uint32_t crc = ~initial;
  for (std::size_t i = 0; data && i < length; ++i) crc = kCrcTable[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
  return ~crc;
}

}  // namespace zyr
