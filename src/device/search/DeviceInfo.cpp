#include "device/search/DeviceInfo.h"

#include <tuple>

namespace zyr {

namespace {

auto fields(const DeviceInfo& d) {
  return std::tie(d.devName, d.mac, d.ip, d.ip2, d.mask, d.mask2, d.dataPort, d.httpPort, d.productSeries,
                  d.productModel, d.softwareVer, d.softwareBuildDate, d.kernelVer, d.hardwareVer, d.build, d.dhcpSwitch,
                  d.activated, d.passwordLevel);
}

}  // namespace

bool DeviceInfo::operator!=(const DeviceInfo& other) const {
  if (this == &other) return false;
  return fields(*this) != fields(other);
}

}  // namespace zyr
