#include "core/crypto/RsaCrypt.h"

#include <openssl/core_names.h>
#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <climits>
#include <vector>

#include "core/crypto/OpenSslHandles.h"
#include "core/crypto/Wiped.h"
#include "log/LogObject.h"

namespace zyr {

namespace {

constexpr int kMinimumEncryptInput = 8;  // shorter inputs cannot be a cipher block of any usable key
constexpr std::size_t kErrorTextSize = 512;

// The eight numbers of the key text, in order.
constexpr std::array<const char*, 8> kKeyTextParams = {
    OSSL_PKEY_PARAM_RSA_N,         OSSL_PKEY_PARAM_RSA_E,
    OSSL_PKEY_PARAM_RSA_D,         OSSL_PKEY_PARAM_RSA_FACTOR1,
    OSSL_PKEY_PARAM_RSA_FACTOR2,   OSSL_PKEY_PARAM_RSA_EXPONENT1,
    OSSL_PKEY_PARAM_RSA_EXPONENT2, OSSL_PKEY_PARAM_RSA_COEFFICIENT1,
};

// Keys are never read with a pass phrase: an encrypted PEM fails instead of prompting on a terminal.
int refusePassphrase(char*, int, int, void*) { return 0; }

std::string lastError() {
  const unsigned long code = ERR_peek_last_error();
  std::string text = code ? rsaErrorText(code) : std::string("no OpenSSL error");
  ERR_clear_error();
  return text;
}

ossl::Bio memorySource(const std::string& text) {
  if (text.size() > static_cast<std::size_t>(INT_MAX)) return nullptr;
  return ossl::Bio(BIO_new_mem_buf(text.data(), static_cast<int>(text.size())));
}

bool isRsa(const EVP_PKEY* key) { return key && EVP_PKEY_is_a(key, "RSA"); }

bool isHexText(const std::string& text) {
  return !text.empty() &&
         std::all_of(text.begin(), text.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); });
}

ossl::Bn bnFromHex(const std::string& text) {
  if (!isHexText(text)) return nullptr;
  BIGNUM* bn = nullptr;
  if (BN_hex2bn(&bn, text.c_str()) != static_cast<int>(text.size())) {
    BN_clear_free(bn);
    return nullptr;
  }
  return ossl::Bn(bn);
}

RsaKey keyFromParams(const OSSL_PARAM* params, int selection) {
  ossl::PkeyCtx ctx(EVP_PKEY_CTX_new_from_name(nullptr, "RSA", nullptr));
  EVP_PKEY* key = nullptr;
  if (!ctx || EVP_PKEY_fromdata_init(ctx.get()) != 1 ||
      EVP_PKEY_fromdata(ctx.get(), &key, selection, const_cast<OSSL_PARAM*>(params)) != 1) {
    ERR_clear_error();
    return RsaKey();
  }
  return RsaKey(key);
}

std::string pemText(BIO* bio) {
  BUF_MEM* buffer = nullptr;
  BIO_get_mem_ptr(bio, &buffer);
  return buffer && buffer->length ? std::string(buffer->data, buffer->length) : std::string();
}

enum class BlockOp { kPrivateDecrypt, kPublicRecover };

// Runs whole cipher blocks of the key's size through the operation; the input must be a non-empty
// whole number of blocks, so a cut-off text fails instead of giving a shortened plain text.
int decryptBlocks(const RsaKey& key, BlockOp op, const std::uint8_t* data, std::size_t length, std::string& out,
                  int failure) {
  out.clear();
  const int keySize = key.size();
  if (keySize <= 0) return kRsaNoMemory;
  const auto block = static_cast<std::size_t>(keySize);
  if (length == 0 || length % block != 0) {
    ZYR_LOG(2, "rsa decryption refused: %zu bytes are not whole blocks of %zu", length, block);
    return failure;
  }
  ossl::PkeyCtx ctx(EVP_PKEY_CTX_new_from_pkey(nullptr, key.get(), nullptr));
  if (!ctx) return kRsaNoMemory;
  const int init =
      op == BlockOp::kPrivateDecrypt ? EVP_PKEY_decrypt_init(ctx.get()) : EVP_PKEY_verify_recover_init(ctx.get());
  if (init != 1 || EVP_PKEY_CTX_set_rsa_padding(ctx.get(), RSA_PKCS1_PADDING) != 1) {
    ZYR_LOG(2, "rsa decryption cannot start: %s", lastError().c_str());
    return failure;
  }
  std::string plain;
  plain.reserve(length);
  std::vector<unsigned char> part(block);
  int result = kRsaOk;
  for (std::size_t offset = 0; offset < length; offset += block) {
    std::size_t partLength = part.size();
    const int ok = op == BlockOp::kPrivateDecrypt
                       ? EVP_PKEY_decrypt(ctx.get(), part.data(), &partLength, data + offset, block)
                       : EVP_PKEY_verify_recover(ctx.get(), part.data(), &partLength, data + offset, block);
    if (ok != 1) {
      ZYR_LOG(2, "rsa decryption of block %zu failed: %s", offset / block + 1, lastError().c_str());
      result = failure;
      break;
    }
    plain.append(reinterpret_cast<const char*>(part.data()), partLength);
  }
  zyr::wipeBytes(part.data(), part.size());
  if (result == kRsaOk)
    out = std::move(plain);
  else
    wipe(plain);
  return result;
}

int encryptBlocks(const RsaKey& key, const std::string& data, std::string& out) {
  out.clear();
  const int keySize = key.size();
  if (keySize <= kRsaPlainBlockReserve) return kRsaEncryptFailed;
  const auto cipherBlock = static_cast<std::size_t>(keySize);
  const auto plainBlock = cipherBlock - kRsaPlainBlockReserve;
  // An empty text still gives one block, so that it can be told from a missing one.
  const std::size_t blocks = data.empty() ? 1 : (data.size() + plainBlock - 1) / plainBlock;

  ossl::PkeyCtx ctx(EVP_PKEY_CTX_new_from_pkey(nullptr, key.get(), nullptr));
  if (!ctx) return kRsaNoMemory;
  if (EVP_PKEY_encrypt_init(ctx.get()) != 1 || EVP_PKEY_CTX_set_rsa_padding(ctx.get(), RSA_PKCS1_PADDING) != 1) {
    ZYR_LOG(2, "rsa encryption cannot start: %s", lastError().c_str());
    return kRsaEncryptFailed;
  }
  std::string cipher(blocks * cipherBlock, '\0');
  for (std::size_t i = 0; i < blocks; ++i) {
    const std::size_t offset = i * plainBlock;
    const std::size_t partLength = std::min(plainBlock, data.size() - offset);
    std::size_t written = cipherBlock;
    if (EVP_PKEY_encrypt(ctx.get(), reinterpret_cast<unsigned char*>(cipher.data() + i * cipherBlock), &written,
                         reinterpret_cast<const unsigned char*>(data.data() + offset), partLength) != 1 ||
        written != cipherBlock) {
      ZYR_LOG(2, "rsa encryption of block %zu failed: %s", i + 1, lastError().c_str());
      return kRsaEncryptFailed;
    }
  }
  out = std::move(cipher);
  return kRsaOk;
}

}  // namespace

void RsaKey::Free::operator()(evp_pkey_st* key) const { EVP_PKEY_free(key); }

int RsaKey::size() const { return key_ ? EVP_PKEY_get_size(key_.get()) : 0; }

bool RsaKey::hasPrivate() const {
  if (!key_) return false;
  BIGNUM* d = nullptr;
  const bool has = EVP_PKEY_get_bn_param(key_.get(), OSSL_PKEY_PARAM_RSA_D, &d) == 1 && d;
  BN_clear_free(d);
  ERR_clear_error();
  return has;
}

RsaKey rsaPublicKeyFromPem(const std::string& pem) {
  ossl::Bio bio = memorySource(pem);
  if (!bio) return RsaKey();
  EVP_PKEY* key = PEM_read_bio_PUBKEY(bio.get(), nullptr, refusePassphrase, nullptr);
  ERR_clear_error();
  if (!isRsa(key)) {
    EVP_PKEY_free(key);
    return RsaKey();
  }
  return RsaKey(key);
}

RsaKey rsaPrivateKeyFromPem(const std::string& pem) {
  ossl::Bio bio = memorySource(pem);
  if (!bio) return RsaKey();
  EVP_PKEY* key = PEM_read_bio_PrivateKey(bio.get(), nullptr, refusePassphrase, nullptr);
  ERR_clear_error();
  if (!isRsa(key)) {
    EVP_PKEY_free(key);
    return RsaKey();
  }
  return RsaKey(key);
}

RsaKey rsaPublicKeyFromHex(const std::string& modulusHex, const std::string& exponentHex, int* code) {
  int dummy = 0;
  int& result = code ? *code : dummy;
  ossl::Bn n = bnFromHex(modulusHex);
  if (!n) return result = kRsaBadModulus, RsaKey();
  ossl::Bn e = bnFromHex(exponentHex);
  if (!e) return result = kRsaBadExponent, RsaKey();
  ossl::ParamBld bld(OSSL_PARAM_BLD_new());
  if (!bld || OSSL_PARAM_BLD_push_BN(bld.get(), OSSL_PKEY_PARAM_RSA_N, n.get()) != 1 ||
      OSSL_PARAM_BLD_push_BN(bld.get(), OSSL_PKEY_PARAM_RSA_E, e.get()) != 1)
    return result = kRsaNoMemory, RsaKey();
  ossl::Params params(OSSL_PARAM_BLD_to_param(bld.get()));
  if (!params) return result = kRsaNoMemory, RsaKey();
  RsaKey key = keyFromParams(params.get(), EVP_PKEY_PUBLIC_KEY);
  result = key ? kRsaOk : kRsaNoMemory;
  return key;
}

bool rsaPublicEncrypt(const std::string& publicKeyPem, const std::string& data, std::string& out) {
  out.clear();
  const RsaKey key = rsaPublicKeyFromPem(publicKeyPem);
  if (!key) {
    ZYR_LOG(2, "rsa public key cannot be read");
    return false;
  }
  return encryptBlocks(key, data, out) == kRsaOk && !out.empty();
}

int rsaPrivateDecryptCode(const std::string& privateKeyPem, const std::string& data, std::string& out) {
  out.clear();
  const RsaKey key = rsaPrivateKeyFromPem(privateKeyPem);
  if (!key) {
    ZYR_LOG(2, "rsa private key cannot be read");
    return kRsaBadPem;
  }
  if (data.size() < kMinimumEncryptInput) return kRsaBadInput;
  return decryptBlocks(key, BlockOp::kPrivateDecrypt, reinterpret_cast<const std::uint8_t*>(data.data()), data.size(),
                       out, kRsaBlockFailed);
}

bool rsaPrivateDecrypt(const std::string& privateKeyPem, const std::string& data, std::string& out) {
  return rsaPrivateDecryptCode(privateKeyPem, data, out) == kRsaOk;
}

int rsaPublicDecrypt(const std::uint8_t* data, std::size_t length, const std::string& modulusHex,
                     const std::string& exponentHex, std::string& out) {
  out.clear();
  if (!data || length == 0) return kRsaNullArgument;
  int code = kRsaOk;
  const RsaKey key = rsaPublicKeyFromHex(modulusHex, exponentHex, &code);
  if (!key) return code;
  return decryptBlocks(key, BlockOp::kPublicRecover, data, length, out, kRsaPublicDecryptFailed);
}

int rsaPublicDecryptPem(const std::uint8_t* data, std::size_t length, std::string& out,
                        const std::string& publicKeyPem) {
  out.clear();
  if (!data || length == 0) return kRsaNullArgument;
  const RsaKey key = rsaPublicKeyFromPem(publicKeyPem);
  if (!key) return kRsaBadPem;
  return decryptBlocks(key, BlockOp::kPublicRecover, data, length, out, kRsaPublicDecryptFailed);
}

std::string rsaPublicKeyToPem(const RsaKey& key) {
  ossl::Bio bio(BIO_new(BIO_s_mem()));
  if (!key || !bio || PEM_write_bio_PUBKEY(bio.get(), key.get()) != 1) {
    ERR_clear_error();
    return {};
  }
  return pemText(bio.get());
}

std::string rsaPrivateKeyToPem(const RsaKey& key) {
  ossl::Bio bio(BIO_new(BIO_s_mem()));
  if (!key || !key.hasPrivate() || !bio ||
      PEM_write_bio_PrivateKey(bio.get(), key.get(), nullptr, nullptr, 0, nullptr, nullptr) != 1) {
    ERR_clear_error();
    return {};
  }
  std::string text = pemText(bio.get());
  BUF_MEM* buffer = nullptr;
  BIO_get_mem_ptr(bio.get(), &buffer);
  if (buffer && buffer->data) zyr::wipeBytes(buffer->data, buffer->length);
  return text;
}

std::string rsaErrorText(unsigned long code) {
  char text[kErrorTextSize] = {};
  ERR_error_string_n(code, text, sizeof text);
  return text;
}

RsaKey rsaGenerateKey(int bits) {
  ossl::PkeyCtx ctx(EVP_PKEY_CTX_new_from_name(nullptr, "RSA", nullptr));
  ossl::Bn exponent(BN_new());
  EVP_PKEY* key = nullptr;
  if (!ctx || !exponent || BN_set_word(exponent.get(), RSA_F4) != 1 || EVP_PKEY_keygen_init(ctx.get()) != 1 ||
      EVP_PKEY_CTX_set_rsa_keygen_bits(ctx.get(), bits) != 1 ||
      EVP_PKEY_CTX_set1_rsa_keygen_pubexp(ctx.get(), exponent.get()) != 1 || EVP_PKEY_generate(ctx.get(), &key) != 1) {
    ZYR_LOG(2, "rsa key generation of %d bits failed: %s", bits, lastError().c_str());
    EVP_PKEY_free(key);
    return RsaKey();
  }
  return RsaKey(key);
}

std::string rsaKeyToText(const RsaKey& key) {
  if (!key) return {};
  std::string text;
  for (const char* name : kKeyTextParams) {
    BIGNUM* bn = nullptr;
    if (EVP_PKEY_get_bn_param(key.get(), name, &bn) != 1 || !bn) {
      BN_clear_free(bn);
      ERR_clear_error();
      wipe(text);
      return {};
    }
    char* hex = BN_bn2hex(bn);
    BN_clear_free(bn);
    if (!hex) {
      wipe(text);
      return {};
    }
    text += hex;
    text += ';';
    zyr::wipeBytes(hex, std::char_traits<char>::length(hex));
    OPENSSL_free(hex);
  }
  return text;
}

RsaKey rsaKeyFromText(const std::string& text) {
  std::vector<ossl::Bn> numbers;
  std::size_t start = 0;
  while (start < text.size() && numbers.size() < kKeyTextParams.size()) {
    const std::size_t end = text.find(';', start);
    if (end == std::string::npos) return RsaKey();
    ossl::Bn bn = bnFromHex(text.substr(start, end - start));
    if (!bn) return RsaKey();
    numbers.push_back(std::move(bn));
    start = end + 1;
  }
  if (numbers.size() != kKeyTextParams.size() || start != text.size()) return RsaKey();
  ossl::ParamBld bld(OSSL_PARAM_BLD_new());
  if (!bld) return RsaKey();
  for (std::size_t i = 0; i < numbers.size(); ++i)
    if (OSSL_PARAM_BLD_push_BN(bld.get(), kKeyTextParams[i], numbers[i].get()) != 1) return RsaKey();
  ossl::Params params(OSSL_PARAM_BLD_to_param(bld.get()));
  if (!params) return RsaKey();
  return keyFromParams(params.get(), EVP_PKEY_KEYPAIR);
}

void rsaReleaseKey(RsaKey& key) { key.reset(); }

}  // namespace zyr
