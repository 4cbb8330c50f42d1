#pragma once

// The records the session manager hands its observers and takes from its callers.

#include <cstdint>
#include <string>

#include "core/crypto/Wiped.h"

namespace MOVANTA {

// Kinds of a session manager notification.
enum CfgBlockKind : std::int32_t {
  kCfgPreviewResult = 0,   // value: 1 success, else an operation code shown as text
  kCfgPreviewStopped = 1,  // no value
  kCfgBatchStep = 2,       // value: 2 success
  kCfgFramedSetting = 3,   // value: 4 success, 13 failure
  kCfgReserved = 4,
  kCfgActivation = 5,       // value: 4 success
  kCfgPreviewStarting = 6,  // no value
};

// One notification, handed to each observer by value. The result travels in the record itself,
// so no observer frees a block another one still reads.
struct CFG_BLOCK_DATA {
  std::uint8_t reserved = 0;    // always 0
  std::int32_t kind = 0;        // a CfgBlockKind
  char mac[64] = {};            // zero-terminated
  char ip[20] = {};             // zero-terminated IPv4 text
  std::int32_t dataLength = 0;  // 4 when value holds a result, else 0
  std::int32_t value = 0;
};

// One device as the session calls address it, filled by the main window from a device's row and
// the batch credentials and passed by value. Texts are UTF-8; each is cut to its field width when
// a device speaks a fixed-width record. The request body, where a setting carries one, is owned
// by the record.
struct DEVICE_LOGIN_INFO {
  static constexpr std::size_t kMacWidth = 64;
  static constexpr std::size_t kAddressWidth = 20;
  static constexpr std::size_t kCredentialWidth = 36;

  std::string mac;
  std::string address;           // the device's IPv4 address
  std::string alternateAddress;  // the address used to reach it
  std::int32_t dataPort = 0;
  std::int32_t httpPort = 0;
  std::string user;
  zyr::SecretText password;
  std::string requestBody;  // the request document of a setting; empty when none
};

}  // namespace MOVANTA
