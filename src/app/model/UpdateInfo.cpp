#include "app/model/UpdateInfo.h"

#include <QByteArray>
#include <algorithm>
#include <cstring>

#include "core/crypto/Wiped.h"

namespace {

constexpr const char* kOldFirmwarePrefix = "4.";
// Firmware from this version on refuses settings until the device is activated.
constexpr const char* kActivationVersion = "5.1.";

}  // namespace

zyr::SecretText secretUtf8(const QString& text) {
  QByteArray bytes = text.toUtf8();
  zyr::SecretText out;
  out.assign(bytes.constData(), static_cast<std::size_t>(bytes.size()));
  zyr::wipeBytes(bytes.data(), static_cast<std::size_t>(bytes.size()));
  return out;
}

void copyField(char* field, std::size_t capacity, const QByteArray& text) {
  std::memset(field, 0, capacity);
  if (capacity == 0) return;
  const std::size_t n = std::min(capacity - 1, static_cast<std::size_t>(text.size()));
  std::memcpy(field, text.constData(), n);
}

_update_Info _update_Info::fromDevice(const _DEVICE_ONLIVE_INFO_& device, const QString& user,
                                      const QString& password) {
  _update_Info entry;
  copyField(entry.mac, device.mac.toUtf8());
  const bool recorder = device.typeCode == DeviceTypeCode::kDvr || device.typeCode == DeviceTypeCode::kNvr;
  copyField(entry.connectIp, (recorder ? device.ip : device.ip2).toUtf8());
  copyField(entry.ip, device.ip.toUtf8());
  copyField(entry.mask, device.mask.toUtf8());
  copyField(entry.gateway, device.route.toUtf8());
  entry.dataPort = device.dataPort;
  entry.httpPort = device.httpPort;
  entry.user = user.toStdString();
  entry.password = secretUtf8(password);
  entry.dhcp = device.dhcpSwitch ? 1 : 0;
  entry.oldFirmware = isOldFirmware(device.version) ? 1 : 0;
  copyField(entry.version, device.version.toUtf8());
  entry.activated = device.activated ? 1 : 0;
  return entry;
}

bool isOldFirmware(const QString& version) { return version.startsWith(QLatin1String(kOldFirmwarePrefix)); }

bool versionNeedsActivation(const char* version) { return std::strcmp(version, kActivationVersion) >= 0; }

bool _update_Info::passesActivationRule() const { return !versionNeedsActivation(version) || activated != 0; }
