#include "device/manager/PasswordCipher.h"

#include <cstdint>
#include <vector>

#include "core/crypto/Wiped.h"
#include "device/framed/CommandCipher.h"

bool encryptPassword(const std::string& keyText, const std::string& plain, std::string& hex) {
  hex.clear();
  if (plain.empty()) return true;
  zyr::SecretBytes key(kPasswordKeyLength);
  for (std::size_t i = 0; i < kPasswordKeyLength; ++i)
    key.get()[i] = i < keyText.size() ? static_cast<std::uint8_t>(keyText[i]) : static_cast<std::uint8_t>('0');
  zyr::SecretBytes block(zyr::commandPaddedLength(plain.size()));
  for (std::size_t i = 0; i < plain.size(); ++i) block.get()[i] = static_cast<std::uint8_t>(plain[i]);
  if (zyr::encryptBlocks(block.get().data(), block.get().size(), key.get().data(), key.get().size(),
                         block.get().data()) != zyr::kCipherOk)
    return false;
  static constexpr char kDigits[] = "0123456789abcdef";
  hex.reserve(block.get().size() * 2);
  for (const std::uint8_t byte : block.get()) {
    hex += kDigits[byte >> 4];
    hex += kDigits[byte & 0x0F];
  }
  return true;
}
