#include "app/model/DeviceLoginRecord.h"

namespace {

bool fits(std::size_t length, std::size_t width) { return length < width; }

bool hasSecondAddress(const QString& ip2) { return !ip2.isEmpty() && ip2 != QLatin1String("0.0.0.0"); }

}  // namespace

bool makeDeviceLoginInfo(const _DEVICE_ONLIVE_INFO_& device, const std::string& user, const zyr::SecretText& password,
                         MOVANTA::DEVICE_LOGIN_INFO& info) {
  using Record = MOVANTA::DEVICE_LOGIN_INFO;
  info = Record();
  const std::string mac = device.mac.toStdString();
  const std::string address = device.ip.toStdString();
  const bool recorder = device.typeCode == DeviceTypeCode::kDvr || device.typeCode == DeviceTypeCode::kNvr;
  const std::string reached = (recorder || !hasSecondAddress(device.ip2)) ? address : device.ip2.toStdString();
  if (!fits(mac.size(), Record::kMacWidth) || !fits(address.size(), Record::kAddressWidth) ||
      !fits(reached.size(), Record::kAddressWidth) || !fits(user.size(), Record::kCredentialWidth) ||
      !fits(password.size(), Record::kCredentialWidth))
    return false;
  info.mac = mac;
  info.ip = address;
  info.ip2 = reached;
  info.dataPort = device.dataPort;
  info.httpPort = device.httpPort;
  info.user = user;
  info.password = password;
  return true;
}
