#pragma once

// The simulated devices the search benchmarks look for.

#include <cstdint>
#include <cstdio>
#include <set>
#include <string>

#include "DeviceSimulator.h"

namespace benchsupport {

// Starts count devices, IPC-1, IPC-2, ... on 127.0.0.2 on, answering the search on the
// benchmark's own group and ports; macs, when given, receives each device's MAC. False, with why
// under the benchmark's name, when a device or the answering does not start.
inline bool startSearchDevices(DeviceSimulator& simulator, int count, const char* group, std::uint16_t searchPort,
                               std::uint16_t replyPort, const char* name, std::set<std::string>* macs = nullptr) {
  for (int i = 0; i < count; ++i) {
    SimDeviceConfig c;
    c.address = DeviceSimulator::loopbackAddress(i);
    c.mac = DeviceSimulator::macAddress(i);
    c.name = "IPC-" + std::to_string(i + 1);
    if (!simulator.addDevice(c)) {
      std::printf("%s: device %d did not start\n", name, i);
      return false;
    }
    if (macs) macs->insert(c.mac);
  }
  SimDiscoveryConfig discovery;
  discovery.group = group;
  discovery.searchPort = searchPort;
  discovery.replyPort = replyPort;
  std::string error;
  if (!simulator.startDiscovery(discovery, &error)) {
    std::printf("%s: %s\n", name, error.c_str());
    return false;
  }
  return true;
}

}  // namespace benchsupport
