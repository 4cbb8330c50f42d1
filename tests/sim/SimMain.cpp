// movanta_sim: simulated devices for trying the program without cameras.
//   movanta_sim [--count N] [--search-interface NAME] [--search-group G] [--search-port P]
//               [--reply-port P] [--reply-spread MS] [--no-discovery] [--rtsp [--rtsp-port P]] [CONFIG]
// Starts the devices of CONFIG (see devices.example.ini) or N devices with the built-in
// defaults on 127.0.0.2, 127.0.0.3, ... (HTTP port 80, data port 9008), prints where each
// listens and runs until interrupted. The devices also answer search passes (multicast on one
// interface, "lo" unless told otherwise); the loopback interface carries multicast only where it
// is set so, for example in a namespace of its own: tests/netns-run movanta_sim ...
// With --rtsp each camera also serves its live view at rtsp://ADDRESS:P/profile1 (P 554 unless
// told otherwise) with its user and password, through movanta_sim_rtsp; every second built-in
// camera then has the model "VE_ZOZO", which the program previews over RTSP.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "DeviceSimulator.h"
#include "SimRtspServer.h"

namespace {

int usage() {
  std::fprintf(stderr,
               "usage: movanta_sim [--count N] [--search-interface NAME] [--search-group G] [--search-port P]\n"
               "                   [--reply-port P] [--reply-spread MS] [--no-discovery] [--inactive N]\n"
               "                   [--rtsp [--rtsp-port P]] [CONFIG]\n");
  return 2;
}

constexpr const char* kRtspModel = "VE_ZOZO";

bool number(const char* text, long min, long max, long& out) {
  char* end = nullptr;
  out = std::strtol(text, &end, 10);
  return end && !*end && out >= min && out <= max;
}

}  // namespace

int main(int argc, char** argv) {
  long count = 1;
  long inactive = 0;  // the first devices of --count that still wait for their activation
  long value = 0;
  std::string configPath;
  SimDiscoveryConfig discovery;
  bool withDiscovery = true;
  bool withRtsp = false;
  std::uint16_t rtspPort = 554;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const bool hasValue = i + 1 < argc;
    if (arg == "--count" && hasValue) {
      if (!number(argv[++i], 1, 4096, count)) return usage();
    } else if (arg == "--search-interface" && hasValue) {
      discovery.interfaceName = argv[++i];
    } else if (arg == "--search-group" && hasValue) {
      discovery.group = argv[++i];
    } else if (arg == "--search-port" && hasValue) {
      if (!number(argv[++i], 1, 65535, value)) return usage();
      discovery.searchPort = static_cast<std::uint16_t>(value);
    } else if (arg == "--reply-port" && hasValue) {
      if (!number(argv[++i], 1, 65535, value)) return usage();
      discovery.replyPort = static_cast<std::uint16_t>(value);
    } else if (arg == "--reply-spread" && hasValue) {
      if (!number(argv[++i], 0, 5000, value)) return usage();
      discovery.replySpreadMs = static_cast<int>(value);
    } else if (arg == "--inactive" && hasValue) {
      if (!number(argv[++i], 0, 4096, inactive)) return usage();
    } else if (arg == "--rtsp") {
      withRtsp = true;
    } else if (arg == "--rtsp-port" && hasValue) {
      if (!number(argv[++i], 1, 65535, value)) return usage();
      rtspPort = static_cast<std::uint16_t>(value);
    } else if (arg == "--no-discovery") {
      withDiscovery = false;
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
      c.activated = i >= inactive;
      // With live views every second camera is of the model the program previews over RTSP.
      if (withRtsp && i % 2 == 0) c.model = kRtspModel;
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
    // The program's cameras stream a real picture on the framed path, as on their RTSP one.
    SimFramedFaults framed = device->framedFaults();
    framed.h264Video = true;
    framed.frameIntervalMs = 40;
    device->setFramedFaults(framed);
    std::printf("%s http://%s:%u/ framed %s:%u user %s\n", c.mac.c_str(), c.address.c_str(), device->httpPort(),
                c.address.c_str(), device->dataPort(), c.user.c_str());
  }
  if (withDiscovery) {
    if (simulator.startDiscovery(discovery, &error))
      std::printf("search answered on %s, group %s, ports %u/%u\n", discovery.interfaceName.c_str(),
                  discovery.group.c_str(), static_cast<unsigned>(discovery.searchPort),
                  static_cast<unsigned>(discovery.replyPort));
    else
      std::fprintf(stderr, "movanta_sim: no search answers: %s\n", error.c_str());
  }
  SimRtspServer rtsp;
  if (withRtsp) {
    std::vector<SimRtspServer::Listener> listeners;
    for (const SimDeviceConfig& c : configs) listeners.push_back({c.address, rtspPort, c.user, c.password});
    SimRtspServer::Options options;
    options.audio = true;
    if (rtsp.start(listeners, options, &error)) {
      for (std::size_t i = 0; i < configs.size(); ++i)
        std::printf("%s live view %s\n", configs[i].mac.c_str(), rtsp.url(i).c_str());
    } else {
      std::fprintf(stderr, "movanta_sim: no live views: %s\n", error.c_str());
    }
  }
  std::printf("%zu devices; Ctrl-C stops.\n", configs.size());
  std::fflush(stdout);
  int received = 0;
  sigwait(&signals, &received);
  rtsp.stop();
  simulator.stop();
  return 0;
}
