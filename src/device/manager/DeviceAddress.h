#pragma once

// Which of a device's two IPv4 addresses to talk to: the one that takes a TCP connection. A
// device that changed its address keeps serving on the old one (ip2) for a while, and either of
// the two may be unreachable from this host. Every call blocks its thread for its probes.

#include <cstdint>
#include <string>

#include "device/link/TcpProbe.h"
#include "device/search/DeviceInfo.h"

// How long one probe waits for the connection.
constexpr int kAddressProbeTimeoutMs = 200;

// Empty for no device. The device's ip when it has no second address (empty or "0.0.0.0");
// otherwise ip2 when ip2 answers on port, or when ip does not; else ip. port 0 means the
// device's data port.
std::string selectDeviceIp(const zyr::DeviceInfoPtr& device, std::uint16_t port = 0);
// ip2 when it is set and ip does not answer on port; else ip.
std::string selectReachableAddress(const std::string& ip, const std::string& ip2, std::uint16_t port);
