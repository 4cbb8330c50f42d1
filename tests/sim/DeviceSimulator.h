#pragma once

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "SimDevice.h"
#include "SimDiscoveryResponder.h"
#include "SimFramedServer.h"
#include "SimHttpServer.h"

// Many simulated devices in one process, each on its own loopback address (127.0.0.2,
// 127.0.0.3, ...; any 127/8 address works without set-up) with its own ports, credentials,
// state and faults. Tests link it; movanta_sim runs it from a config file. The devices are
// reached through per-protocol front ends (HTTP on the HTTP port, the framed protocol on the
// data port); each device is served by all of them from the same state.
class DeviceSimulator {
 public:
  DeviceSimulator();
  ~DeviceSimulator();
  DeviceSimulator(const DeviceSimulator&) = delete;
  DeviceSimulator& operator=(const DeviceSimulator&) = delete;

  // Adds a device and serves it at once; null (and the reason) when its address or a port
  // cannot be bound or its MAC is taken.
  std::shared_ptr<SimDevice> addDevice(const SimDeviceConfig& config, std::string* error = nullptr);
  // The device goes off the network: its address refuses connections from now on.
  void removeDevice(const std::string& mac);
  std::shared_ptr<SimDevice> device(const std::string& mac) const;
  std::vector<std::shared_ptr<SimDevice>> devices() const;
  // Starts the discovery front end for every device of the simulator (multicast on one interface;
  // run it inside a network namespace of its own, see tests/netns-run).
  bool startDiscovery(const SimDiscoveryConfig& config, std::string* error = nullptr);
  SimDiscoveryResponder& discovery() { return discovery_; }
  void stop();

  // The framed protocol front end: events pushed to a device's open connections.
  SimFramedServer& framed() { return framed_; }

  // Told when a device goes away to restart (false) and when it is back (true), as a device
  // list fed by search would be; called on the restart's own thread.
  void setPresenceListener(SimFramedServer::PresenceListener listener);

  // The n-th address of the simulator's range: 0 gives 127.0.0.2. Tests pass their own base
  // (e.g. 127.31.x.2) so that parallel test programs never meet.
  static std::string loopbackAddress(int index, const std::string& first = "127.0.0.2");
  static std::string macAddress(int index, const std::string& first = "00:16:5E:00:10:01");

  // Reads the device list of a config file (INI style, see devices.example.ini).
  static bool loadConfigFile(const std::string& path, std::vector<SimDeviceConfig>& devices, std::string& error);
  static bool parseConfig(const std::string& text, std::vector<SimDeviceConfig>& devices, std::string& error);

 private:
  void presenceChanged(const std::shared_ptr<SimDevice>& device, bool online);

  mutable std::mutex mutex_;
  std::map<std::string, std::shared_ptr<SimDevice>> devices_;
  std::mutex presenceMutex_;
  SimFramedServer::PresenceListener presence_;
  std::atomic<bool> discoveryRunning_{false};
  SimHttpServer http_;
  SimDiscoveryResponder discovery_;
  SimFramedServer framed_;
};
