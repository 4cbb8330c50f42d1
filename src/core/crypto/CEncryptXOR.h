#pragma once

#include "core/crypto/CEncrypt.h"

// Byte i of the data is combined with key byte i modulo the key length; an empty key changes nothing.
class CEncryptXOR : public CEncrypt {
 public:
  void encrypt(std::vector<std::uint8_t>& data, const std::vector<std::uint8_t>& key) override;
  // XOR is its own inverse.
  void decrypt(std::vector<std::uint8_t>& data, const std::vector<std::uint8_t>& key) override;
};
