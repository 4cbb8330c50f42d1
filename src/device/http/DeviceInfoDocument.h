#pragma once

#include <string>

#include "core/text/CMarkupSTL.h"

// The "GetDeviceInfo" reply: config/deviceInfo with the device's own facts (its "mac", which
// tells whether the device at an address is the one asked for, and its "deviceName"). Any
// thread; one document is used by one thread at a time.
class DeviceInfoDocument {
 public:
  // The text of config/deviceInfo/<name>; empty when the reply has none.
  static std::string field(CMarkupSTL& reply, const char* name);
};
