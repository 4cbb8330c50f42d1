#pragma once

#include <cstdint>
#include <string>

#include "core/crypto/Wiped.h"

// The device the stream encoding dialog talks to: what the window's batch entry holds of it.
struct CodeDeviceRecord {
  std::string mac;
  std::string address;   // tried first
  std::string address2;  // tried when the first does not answer
  std::uint16_t port = 9008;
  std::uint32_t extra = 0;  // carried along with the entry
  std::string user;
  zyr::SecretText password;
};
