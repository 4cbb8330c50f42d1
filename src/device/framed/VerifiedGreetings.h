#pragma once

// Which device answers on an address. A device's second address may be held by another host
// (cameras left at the same factory address, a device that moved away), and the framed protocol
// sends the credentials with the login, so a login goes only to the device that was searched:
// the login reply names the device's MAC, and once a login has proved that, the greeting it came
// with is kept by MAC, so that a connection greeting otherwise is turned away before any
// credential goes. Any thread.

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <tuple>

#include "device/framed/NetProtocol.h"

class VerifiedGreetings {
 public:
  // The greeting fields that tell one device from another.
  struct Identity {
    std::uint32_t deviceType = 0;
    std::uint32_t productType = 0;
    std::uint32_t deviceNumber = 0;

    static Identity of(const DEVICE_HELLO& hello);
    static Identity of(const std::uint8_t* greeting);  // DEVICE_HELLO::kSize bytes
    bool operator==(const Identity& other) const {
      return std::tie(deviceType, productType, deviceNumber) ==
             std::tie(other.deviceType, other.productType, other.deviceNumber);
    }
  };
  enum class Match { kUnknown, kSame, kOther };

  // The one book the program keeps: every framed login to a listed device goes through it.
  static VerifiedGreetings& shared();

  // Whether a verified login of the device was seen.
  bool knows(const std::string& mac) const;
  // How a greeting compares with the one a verified login of the device came with.
  Match match(const std::string& mac, const Identity& identity) const;
  // After a login whose reply named the device: its greeting is the device's.
  void remember(const std::string& mac, const Identity& identity);
  void forget(const std::string& mac);

  // True when the camera login reply names the device of the MAC text (any form the program
  // accepts); false for a MAC text that does not parse.
  static bool loginNamesDevice(const NET_LOGIN_INFO& reply, const std::string& mac);

 private:
  mutable std::mutex mutex_;
  std::map<std::string, Identity> identities_;  // by normalized MAC
};
