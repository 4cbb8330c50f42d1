#include "device/manager/DeviceAddress.h"

namespace {

// "0.0.0.0" reaches this host itself on Linux: as a second address it stands for none.
bool hasAddress(const std::string& address) { return !address.empty() && address != "0.0.0.0"; }

}  // namespace

std::string selectDeviceIp(const zyr::DeviceInfoPtr& device, std::uint16_t port) {
  if (!device) return std::string();
  if (!hasAddress(device->ip2)) return device->ip;
  if (port == 0) port = device->dataPort;
  if (probeTcpConnectHost(device->ip2.c_str(), port, kAddressProbeTimeoutMs) ||
      !probeTcpConnectHost(device->ip.c_str(), port, kAddressProbeTimeoutMs))
    return device->ip2;
  return device->ip;
}

std::string selectReachableAddress(const std::string& ip, const std::string& ip2, std::uint16_t port) {
  if (hasAddress(ip2) && !probeTcpConnectHost(ip.c_str(), port, kAddressProbeTimeoutMs)) return ip2;
  return ip;
}
