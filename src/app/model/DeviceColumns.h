#pragma once

// The 18 columns of the device tree: order, title keys, default widths and visibility. Column 0
// carries the row's check box and, in its user-role data, the device's MAC text.

#include <array>

namespace devicecolumns {

enum Column : int {
  kCheck = 0,
  kName = 1,
  kType = 2,
  kModel = 3,
  kIp = 4,
  kHttpPort = 5,
  kDataPort = 6,
  kMask = 7,
  kGateway = 8,
  kSoftwareVersion = 9,
  kBuildDate = 10,
  kMac = 11,
  kKernel = 12,
  kDeviceTime = 13,
  kUptime = 14,
  kActivated = 15,
  kStatus = 16,
  kResult = 17,
};
inline constexpr int kCount = 18;

struct ColumnInfo {
  const char* titleKey;  // nullptr: no title
  int width;
  bool visible;
};

inline constexpr std::array<ColumnInfo, kCount> kColumns = {{
    {nullptr, 40, true},
    {"IDCS_DEVICE_NAME", 120, true},
    {"IDCS_DEVICE_TYPE", 100, true},
    {"IDCS_PRODUCT_MODE", 120, true},
    {"IDCS_DEVICE_IP", 140, true},
    {"IDCS_HTTP_PORT", 120, false},
    {"IDCS_DATA_PORT", 120, false},
    {"IDCS_MASK", 120, false},
    {"IDCS_GETWAY", 120, false},
    {"IDCS_SOFTWARE_VISION", 160, true},
    {"IDCS_SOFTWARE_CREATE", 190, false},
    {"IDCS_MAC", 160, false},
    {"IDCS_KEIL", 120, false},
    {"IDCS_START_TIME", 200, false},
    {"IDCS_START_LENGTH", 120, false},
    {"IDCS_SATUS_ACTIVATED", 60, true},
    {"IDCS_SATUS", 150, true},
    {"IDCS_EXPLAIN", 150, true},
}};

}  // namespace devicecolumns
