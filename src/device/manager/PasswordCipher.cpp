#include "device/manager/PasswordCipher.h"

#include <openssl/crypto.h>

#include <cstdint>
#include <vector>

#include "device/framed/CommandCipher.h"

namespace {

// Wipes the plain text and the key of a password on every way out.
struct WipedBytes {
  std::vector<std::uint8_t> bytes;
  explicit WipedBytes(std::size_t size) : bytes(size, 0) {}
  ~WipedBytes() {
    if (!bytes.empty()) OPENSSL_cleanse(bytes.data(), bytes.size());
  }
};

}  // namespace

bool encryptPassword(const std::string& keyText, const std::string& plain, std::string& hex) {
  hex.clear();
  if (plain.empty()) return true;
  WipedBytes key(kPasswordKeyLength);
  for (std::size_t i = 0; i < kPasswordKeyLength; ++i)
    key.bytes[i] = i < keyText.size() ? static_cast<std::uint8_t>(keyText[i]) : static_cast<std::uint8_t>('0');
  WipedBytes block(zyr::commandPaddedLength(plain.size()));
  for (std::size_t i = 0; i < plain.size(); ++i) block.bytes[i] = static_cast<std::uint8_t>(plain[i]);
  if (zyr::encryptBlocks(block.bytes.data(), block.bytes.size(), key.bytes.data(), key.bytes.size(),
                         block.bytes.data()) != zyr::kCipherOk)
    return false;
  static constexpr char kDigits[] = "0123456789abcdef";
  hex.reserve(block.bytes.size() * 2);
  for (const std::uint8_t byte : block.bytes) {
    hex += kDigits[byte >> 4];
    hex += kDigits[byte & 0x0F];
  }
  return true;
}
