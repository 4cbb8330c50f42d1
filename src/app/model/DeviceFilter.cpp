#include "app/model/DeviceFilter.h"

#include <arpa/inet.h>

#include <array>

#include "app/model/OnliveDeviceInfo.h"
#include "core/system/MacAddress.h"

std::uint32_t DeviceFilter::ipValue(const QString& text) {
  if (text.isEmpty()) return 0;
  const QByteArray bytes = text.toLatin1();
  const std::int64_t address = zyr::ipv4FromString(bytes.constData(), AF_INET);
  return address < 0 ? 0 : ntohl(static_cast<std::uint32_t>(address));
}

std::int64_t DeviceFilter::macValue(const QString& text) {
  const QByteArray bytes = text.toLatin1();
  std::array<std::uint8_t, zyr::kMacSize> mac{};
  if (text.isEmpty() || !zyr::macFromString(bytes.constData(), mac, ':')) return 0;
  return static_cast<std::int64_t>(zyr::macToInt64(mac.data()));
}

void DeviceFilter::setIpRange(const QString& start, const QString& end) {
  ipStart_ = ipValue(start);
  ipEnd_ = ipValue(end);
}

void DeviceFilter::setMacRange(const QString& start, const QString& end) {
  macStart_ = macValue(start);
  macEnd_ = macValue(end);
}

void DeviceFilter::clear(int clearType) {
  switch (clearType) {
    case kClearAllButMac:
      name_.clear();
      type_.clear();
      ipStart_ = ipEnd_ = 0;
      break;
    case kClearName:
      name_.clear();
      break;
    case kClearType:
      type_.clear();
      break;
    case kClearIp:
      ipStart_ = ipEnd_ = 0;
      break;
    case kClearMac:
      macStart_ = macEnd_ = 0;
      break;
    default:
      break;
  }
}

bool DeviceFilter::isFilteredOut(const _DEVICE_ONLIVE_INFO_& device) const {
  if (!type_.isEmpty() && device.deviceType != type_) return true;
  if (!name_.isEmpty() && !device.devName.contains(name_, Qt::CaseSensitive)) return true;
  if (ipEnd_ != 0 && ipStart_ <= ipEnd_) {
    const std::uint32_t ip = ipValue(device.ip);
    if (ip > ipEnd_ || ip < ipStart_) return true;
  }
  if (macStart_ != 0 && macStart_ <= macEnd_) {
    const std::int64_t mac = macValue(device.mac);
    if (mac > macEnd_ || mac < macStart_) return true;
  }
  return false;
}
