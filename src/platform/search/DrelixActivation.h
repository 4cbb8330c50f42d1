#pragma once

#include <cstdint>

// Activation of a new device over its HTTP port (docs/search-protocol.md, "Activation"): the
// device's public key is fetched, the new password travels encrypted with it. The whole exchange
// is bounded by timeoutMs. Any thread; nothing of the password is logged.
class DrelixActivation {
 public:
  // A DrelixResult; kDrelixActivated on success.
  static int activate(const char* softwareVersion, const char* address, std::uint16_t httpPort, const char* password,
                      bool onvif, int timeoutMs);
};
