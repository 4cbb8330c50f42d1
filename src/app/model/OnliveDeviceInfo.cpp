#include "app/model/OnliveDeviceInfo.h"

#include <QByteArray>
#include <array>
#include <cstring>
#include <string>

#include "core/text/Language.h"
#include "device/search/SearchInfo.h"
#include "device/upgrade/UpgradePackage.h"

namespace {

struct DeviceTypeRow {
  const char* series;
  DeviceTypeCode code;
  const char* textKey;  // nullptr: the series is shown as it is
};

constexpr std::array<DeviceTypeRow, 8> kDeviceTypes{{
    {"IPC", DeviceTypeCode::kIpc, "IDCS_ZYR_IPC"},
    {"DVR", DeviceTypeCode::kDvr, "IDCS_ZYR_DVR"},
    {"NVR", DeviceTypeCode::kNvr, "IDCS_ZYR_NVR"},
    {"MDVR", DeviceTypeCode::kMdvr, "IDCS_ZYR_MDVR"},
    {"STORAGE", DeviceTypeCode::kStorage, "IDCS_ZYR_STORAGE"},
    {"DECODER", DeviceTypeCode::kDecoder, "IDCS_ZYR_DECODER"},
    {"NETKEYBOARD", DeviceTypeCode::kNetKeyboard, "IDCS_ZYR_NETKEYBOARD"},
    {"ONVIF", DeviceTypeCode::kOnvif, nullptr},
}};

// Old 3.4.2 firmware reports its sub-version in the first part of the second subnet mask; 255
// and 0 are real mask values and mean there is none.
constexpr const char* kSubVersionedRelease = "3.4.2";
constexpr unsigned kNoSubVersionMaskPart = 255;
// More digits than a mask part can have: not a sub-version.
constexpr qsizetype kMaxSubVersionDigits = 9;

// A search text field: UTF-8, ending at its first zero or at the end of the field, whichever
// comes first, so a field that lost its terminator is never read past.
template <std::size_t N>
QString fieldText(const char (&field)[N]) {
  return QString::fromUtf8(field, static_cast<qsizetype>(strnlen(field, N)));
}

template <std::size_t N>
QString fieldTextOrSpace(const char (&field)[N]) {
  QString text = fieldText(field);
  return text.isEmpty() ? QStringLiteral(" ") : text;
}

// The sub-version a second subnet mask carries: the decimal number before its first dot (the
// whole text without one). False when that is not a plain decimal number (a malformed mask leaves
// the version alone), or is 255 or 0.
bool subVersionOf(const QString& mask2, unsigned& subVersion) {
  const qsizetype dot = mask2.indexOf(QLatin1Char('.'));
  const QString part = dot < 0 ? mask2 : mask2.left(dot);
  if (part.isEmpty() || part.size() > kMaxSubVersionDigits) return false;
  unsigned value = 0;
  for (const QChar c : part) {
    if (c < QLatin1Char('0') || c > QLatin1Char('9')) return false;
    value = value * 10 + static_cast<unsigned>(c.unicode() - '0');
  }
  if (value == kNoSubVersionMaskPart || value == 0) return false;
  subVersion = value;
  return true;
}

}  // namespace

DeviceTypeCode deviceTypeCodeOf(std::string_view productSeries) {
  for (const DeviceTypeRow& row : kDeviceTypes)
    if (productSeries == row.series) return row.code;
  return DeviceTypeCode::kUnknown;
}

QString deviceTypeText(DeviceTypeCode code) {
  for (const DeviceTypeRow& row : kDeviceTypes) {
    if (row.code != code) continue;
    return row.textKey ? zyr::Language::instance().text(row.textKey) : QString::fromLatin1(row.series);
  }
  return QString();
}

int compareVersions(const QString& a, const QString& b) {
  const QByteArray first = a.toUtf8();
  const QByteArray second = b.toUtf8();
  return compareVersionText(std::string_view(first.constData(), static_cast<std::size_t>(first.size())),
                            std::string_view(second.constData(), static_cast<std::size_t>(second.size())));
}

QString _DEVICE_ONLIVE_INFO_::versionText(const QString& softwareVer, int build, const QString& mask2) {
  QString text = softwareVer;
  if (build != -1) {
    const QString buildText = QStringLiteral("(%1)").arg(build);
    if (text.contains(QLatin1String("beta"), Qt::CaseInsensitive))
      text.replace(QLatin1String("beta"), buildText + QLatin1String("beta"), Qt::CaseInsensitive);
    else
      text += buildText;
  }
  unsigned subVersion = 0;
  if (text.startsWith(QLatin1String(kSubVersionedRelease)) && subVersionOf(mask2, subVersion))
    text.replace(QLatin1String(kSubVersionedRelease),
                 QStringLiteral("%1.%2").arg(QLatin1String(kSubVersionedRelease)).arg(subVersion));
  return text;
}

void _DEVICE_ONLIVE_INFO_::fillFrom(const _device_s_info_& record) {
  devName = fieldText(record.devName);
  ip = fieldText(record.ip);
  mask = fieldText(record.mask);
  mask2 = fieldText(record.mask2);
  ip2 = fieldText(record.ip2);
  route = fieldText(record.route);
  dns1 = fieldText(record.dns1);
  dns2 = fieldText(record.dns2);
  mac = fieldText(record.key);

  const std::size_t seriesLength = strnlen(record.productSeries, sizeof record.productSeries);
  typeCode = deviceTypeCodeOf(std::string_view(record.productSeries, seriesLength));
  deviceType = deviceTypeText(typeCode);

  activated = record.activated != 0;
  httpType = record.httpType;
  version = versionText(fieldText(record.softwareVer), record.build, mask2);

  softwareBuildDate = fieldText(record.softwareBuildDate);
  hardwareVer = fieldText(record.hardwareVer);
  kernelVer = fieldText(record.kernelVer);
  productModel = fieldTextOrSpace(record.productModel);
  manufacturer = fieldTextOrSpace(record.manufacturer);
  runningTime = fieldText(record.runningTime);
  bootTime = fieldText(record.bootTime);
  dataPort = record.dataPort;
  httpPort = record.httpPort;
  dhcpSwitch = record.dhcpSwitch != 0;
  passwordLevel = record.passwordLevel;
}

std::shared_ptr<_DEVICE_ONLIVE_INFO_> _DEVICE_ONLIVE_INFO_::fromSearch(const _device_s_info_& record) {
  auto info = std::make_shared<_DEVICE_ONLIVE_INFO_>();
  info->fillFrom(record);
  return info;
}
