#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace zyr {

// The record of one found device, shared by pointer between device control, the main window,
// the pages and upgrade. Shared records are read-only: an update replaces the pointer.
class DeviceInfo {
 public:
  DeviceInfo() = default;
  explicit DeviceInfo(const char* mac) : mac(mac ? mac : "") {}
  explicit DeviceInfo(const std::string& mac) : mac(mac) {}

  // False for the same object; otherwise true as soon as one field differs.
  bool operator!=(const DeviceInfo& other) const;
  bool operator==(const DeviceInfo& other) const { return !(*this != other); }

  std::string devName;
  std::string mac;  // "AA:BB:CC:DD:EE:FF" when it comes from search
  std::string ip;
  std::string ip2;  // may be empty or "0.0.0.0"
  std::string mask;
  std::string mask2;
  std::uint16_t dataPort = 9008;
  std::uint16_t httpPort = 80;
  std::string productSeries;
  std::string productModel;
  std::string softwareVer;
  std::string softwareBuildDate;
  std::string kernelVer;
  std::string hardwareVer;
  std::int32_t build = -1;
  bool dhcpSwitch = false;
  std::int32_t activated = -1;  // 0 not activated, 1 activated, -1 not reported (counts as activated)
  std::int32_t passwordLevel = 1;
};

using DeviceInfoPtr = std::shared_ptr<DeviceInfo>;
// A record handed out for reading only.
using DeviceInfoConstPtr = std::shared_ptr<const DeviceInfo>;

}  // namespace zyr
