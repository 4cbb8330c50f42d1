#pragma once

#include <memory>
#include <string>

#include "DeviceSimulator.h"
#include "device/manager/DeviceManager.h"

// The benchmarks that run against the simulator: one device on its own loopback address, listed
// in the manager as the search would list it.
namespace simbench {

// Null when the simulator cannot add the device.
inline std::shared_ptr<SimDevice> addListedDevice(DeviceSimulator& sim, zyr::DeviceManager& manager, int index,
                                                  const std::string& firstAddress) {
  SimDeviceConfig config;
  config.mac = DeviceSimulator::macAddress(index);
  config.address = DeviceSimulator::loopbackAddress(index, firstAddress);
  auto device = sim.addDevice(config);
  if (!device) return nullptr;
  auto info = std::make_shared<zyr::DeviceInfo>(device->mac());
  info->ip = device->address();
  info->httpPort = device->httpPort();
  info->dataPort = device->dataPort();
  manager.addOrUpdateDevice(info);
  return device;
}

}  // namespace simbench
