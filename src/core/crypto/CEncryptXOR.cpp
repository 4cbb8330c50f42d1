#include "core/crypto/CEncryptXOR.h"

void CEncryptXOR::encrypt(std::vector<std::uint8_t>& data, const std::vector<std::uint8_t>& key) {
  if (key.empty()) return;
  for (std::size_t i = 0; i < data.size(); ++i) data[i] ^= key[i % key.size()];
}

void CEncryptXOR::decrypt(std::vector<std::uint8_t>& data, const std::vector<std::uint8_t>& key) { encrypt(data, key); }
