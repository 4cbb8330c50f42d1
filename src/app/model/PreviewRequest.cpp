#include "app/model/PreviewRequest.h"

#include <QByteArray>
#include <cstring>

namespace {

// The one model that streams over RTSP instead of the framed protocol.
constexpr const char* kRtspModel = "VE_ZOZO";

std::string fieldText(const char* field, std::size_t capacity) { return std::string(field, strnlen(field, capacity)); }

}  // namespace

_update_Info previewRequest(const _DEVICE_ONLIVE_INFO_& device, const QString& user, const QString& password) {
  _update_Info request;
  copyField(request.mac, device.mac.toUtf8());
  copyField(request.connectIp, device.ip2.toUtf8());
  copyField(request.ip, device.ip.toUtf8());
  request.dataPort = device.dataPort;
  request.httpPort = 0;
  request.user = user.toStdString();
  request.password = secretUtf8(password);
  request.oldFirmware = isOldFirmware(device.version) ? 1 : 0;
  request.rtsp = device.productModel == QLatin1String(kRtspModel) ? 1 : 0;
  return request;
}

MOVANTA::DEVICE_LOGIN_INFO previewLoginInfo(const _update_Info& request) {
  MOVANTA::DEVICE_LOGIN_INFO info;
  info.mac = fieldText(request.mac, sizeof(request.mac));
  info.ip = fieldText(request.ip, sizeof(request.ip));
  info.ip2 = fieldText(request.connectIp, sizeof(request.connectIp));
  info.dataPort = request.dataPort;
  info.httpPort = 0;
  info.user = request.user;
  info.password = request.password;
  return info;
}

bool hasPreview(DeviceTypeCode type) {
  switch (type) {
    case DeviceTypeCode::kDvr:
    case DeviceTypeCode::kNvr:
    case DeviceTypeCode::kOnvif:
    case DeviceTypeCode::kMdvr:
    case DeviceTypeCode::kStorage:
    case DeviceTypeCode::kDecoder:
    case DeviceTypeCode::kNetKeyboard:
      return false;
    default:
      return true;
  }
}

bool previewNeedsActivation(const QString& version, bool activated) {
  return !activated && versionNeedsActivation(version.toUtf8().constData());
}
