#pragma once

// RSA with PKCS#1 v1.5 padding over OpenSSL's EVP interfaces, for short texts such as the stored
// password. Data longer than one block is cut into blocks. Safe to call from any thread.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

struct evp_pkey_st;

namespace zyr {

// Result codes of the block operations (rsaPublicDecrypt and friends).
enum RsaResult : int {
  kRsaOk = 0,
  kRsaBadModulus = 1,     // the modulus text is not hexadecimal
  kRsaBadExponent = 2,    // the exponent text is not hexadecimal
  kRsaEncryptFailed = 3,  // an encryption failed
  kRsaPublicDecryptFailed = 4,
  kRsaNoMemory = 5,       // memory or the key object could not be made
  kRsaNullArgument = 8,   // null data or zero length (public-key operations)
  kRsaBadInput = 127,     // null data or key, or fewer than 8 bytes (private-key decryption)
  kRsaBlockFailed = 166,  // a block could not be decrypted, or the input is not whole blocks
  kRsaBadPem = -1,        // the PEM key text could not be read
};

// A plain block holds key size - 12 bytes: PKCS#1 v1.5 needs 11, and one more stays free so that
// texts are cut into blocks where the stored ones always were.
constexpr int kRsaPlainBlockReserve = 12;

// An RSA key (public, or private with its public half). Empty when a read or generation failed.
class RsaKey {
 public:
  RsaKey() = default;
  explicit RsaKey(evp_pkey_st* key) : key_(key) {}
  explicit operator bool() const { return static_cast<bool>(key_); }
  evp_pkey_st* get() const { return key_.get(); }
  // Frees the key and leaves the holder empty.
  void reset() { key_.reset(); }
  // Modulus size in bytes; 0 for an empty holder.
  int size() const;
  bool hasPrivate() const;

 private:
  struct Free {
    void operator()(evp_pkey_st* key) const;
  };
  std::unique_ptr<evp_pkey_st, Free> key_;
};

// Encrypts data with the public key of a PEM "PUBLIC KEY" block: plain blocks of key size - 12
// bytes, each to one cipher block of key size bytes. True when out holds the whole cipher text.
bool rsaPublicEncrypt(const std::string& publicKeyPem, const std::string& data, std::string& out);

// Decrypts whole cipher blocks with a PEM private key (PKCS#8 or traditional RSA form; an
// encrypted PEM is refused, never prompted for). False when the key cannot be read, the input is
// not a whole number of blocks, or a block fails.
bool rsaPrivateDecrypt(const std::string& privateKeyPem, const std::string& data, std::string& out);
// The same with the result code of the block layer.
int rsaPrivateDecryptCode(const std::string& privateKeyPem, const std::string& data, std::string& out);

// Recovers the texts of whole blocks made with the private key (PKCS#1 v1.5 type 1), with the
// public key given as hexadecimal modulus and exponent. A code of RsaResult.
int rsaPublicDecrypt(const std::uint8_t* data, std::size_t length, const std::string& modulusHex,
                     const std::string& exponentHex, std::string& out);
// The same with a PEM "PUBLIC KEY" block.
int rsaPublicDecryptPem(const std::uint8_t* data, std::size_t length, std::string& out,
                        const std::string& publicKeyPem);

RsaKey rsaPublicKeyFromPem(const std::string& pem);
RsaKey rsaPrivateKeyFromPem(const std::string& pem);
// A public key from its hexadecimal modulus and exponent; code kRsaOk, kRsaBadModulus,
// kRsaBadExponent or kRsaNoMemory in *code.
RsaKey rsaPublicKeyFromHex(const std::string& modulusHex, const std::string& exponentHex, int* code = nullptr);

// PEM texts of a key ("PUBLIC KEY", and unencrypted PKCS#8 "PRIVATE KEY"); empty on failure.
std::string rsaPublicKeyToPem(const RsaKey& key);
std::string rsaPrivateKeyToPem(const RsaKey& key);

// OpenSSL's text for an error code (at most 511 characters).
std::string rsaErrorText(unsigned long code);

// A new key of the given size with public exponent 65537; empty on failure.
RsaKey rsaGenerateKey(int bits);

// Eight upper-case hexadecimal numbers, each followed by ";": modulus, public exponent, private
// exponent, prime 1, prime 2, exponent 1, exponent 2, coefficient. Empty for a key without its
// private half.
std::string rsaKeyToText(const RsaKey& key);
// The key of such a text; empty when the text does not hold eight hexadecimal numbers.
RsaKey rsaKeyFromText(const std::string& text);

// Frees the key and empties the holder.
void rsaReleaseKey(RsaKey& key);

}  // namespace zyr
