#pragma once

// The records the session manager hands its observers and takes from its callers.

#include <cstdint>
#include <string>

#include "core/crypto/Wiped.h"

namespace MOVANTA {

// Kinds of a session manager notification.
enum CfgBlockKind : std::int32_t {
  kCfgPreviewResult = 0,    // value: 1 success, else an operation code shown as text
  kCfgPreviewStopped = 1,   // no value
  kCfgBatchStep = 2,        // value: 2 success
  kCfgFramedSetting = 3,    // value: 4 success, 13 failure
  kCfgConfigRead = 4,       // value: 3 read, 12 failed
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
// the batch credentials and passed by value. Texts are UTF-8. The framed login takes a user name
// and a password of at most kCredentialWidth - 1 bytes; longer ones are refused before anything
// is sent. The request body, where a setting carries one, is owned by the record.
struct DEVICE_LOGIN_INFO {
  static constexpr std::size_t kMacWidth = 64;
  static constexpr std::size_t kAddressWidth = 20;
  static constexpr std::size_t kCredentialWidth = 32;

  std::string mac;
  std::string ip;             // the device's first IPv4 address
  std::string ip2;            // its second one, tried first; may be empty or "0.0.0.0"
  std::int32_t dataPort = 0;  // the framed-protocol port in the low 16 bits
  std::int32_t httpPort = 0;
  std::string user;
  zyr::SecretText password;
  std::string body;  // the request document of a setting; empty when none

  // Whether user and password fit the framed login's fields.
  bool credentialsFit() const { return user.size() < kCredentialWidth && password.size() < kCredentialWidth; }
};

}  // namespace MOVANTA
