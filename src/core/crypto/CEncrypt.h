#pragma once

// A symmetric cipher applied in place to a byte buffer, chosen by the cipher type a device announces.

#include <cstdint>
#include <vector>

class CEncrypt {
 public:
  virtual ~CEncrypt() = default;
  virtual void encrypt(std::vector<std::uint8_t>& data, const std::vector<std::uint8_t>& key) = 0;
  virtual void decrypt(std::vector<std::uint8_t>& data, const std::vector<std::uint8_t>& key) = 0;
};
