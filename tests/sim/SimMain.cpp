// movanta_sim: simulated devices for trying the program without cameras.
//   movanta_sim [--count N] [CONFIG]
// Starts the devices of CONFIG (see devices.example.ini) or N devices with the built-in
// defaults on 127.0.0.2, 127.0.0.3, ... (HTTP port 80, data port 9008), prints where each
// listens and runs until interrupted.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "DeviceSimulator.h"

namespace {

int usage() {
  std::fprintf(stderr, "usage: movanta_sim [--count N] [CONFIG]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  long count = 1;
  std::string configPath;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--count" && i + 1 < argc) {
      char* end = nullptr;
      count = std::strtol(argv[++i], &end, 10);
      if (!end || *end || count < 1 || count > 4096) return usage();
    } else if (arg == "-h" || arg == "--help") {
      return usage();
    } else if (configPath.empty() && arg[0] != '-') {
      configPath = arg;
    } else {
      return usage();
    }
  }

  std::vector<SimDeviceConfig> configs;
  std::string error;
  if (!configPath.empty()) {
    if (!DeviceSimulator::loadConfigFile(configPath, configs, error)) {
      std::fprintf(stderr, "movanta_sim: %s\n", error.c_str());
      return 1;
    }
  } else {
    for (int i = 0; i < count; ++i) {
      SimDeviceConfig c;
      c.address = DeviceSimulator::loopbackAddress(i);
      c.mac = DeviceSimulator::macAddress(i);
      c.name = "IPC-" + std::to_string(i + 1);
      c.httpPort = 80;
      c.dataPort = 9008;
      configs.push_back(c);
    }
  }

  // Signals are taken by sigwait below, so no server thread is interrupted by them.
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);

  DeviceSimulator simulator;
  for (const SimDeviceConfig& c : configs) {
    const auto device = simulator.addDevice(c, &error);
    if (!device) {
      std::fprintf(stderr, "movanta_sim: %s: %s\n", c.mac.c_str(), error.c_str());
      return 1;
    }
    std::printf("%s http://%s:%u/ framed %s:%u user %s\n", c.mac.c_str(), c.address.c_str(), device->httpPort(),
                c.address.c_str(), device->dataPort(), c.user.c_str());
  }
  std::printf("%zu devices; Ctrl-C stops.\n", configs.size());
  std::fflush(stdout);
  int received = 0;
  sigwait(&signals, &received);
  simulator.stop();
  return 0;
}
