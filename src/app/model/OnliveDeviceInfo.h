#pragma once

#include <QString>
#include <memory>
#include <string_view>

struct _device_s_info_;

// What kind of device a record is, whatever language the type text is shown in. Batch decisions
// (which devices an operation applies to) look at this, never at the translated text.
enum class DeviceTypeCode {
  kUnknown,
  kIpc,
  kDvr,
  kNvr,
  kMdvr,
  kStorage,
  kDecoder,
  kNetKeyboard,
  kOnvif,
};

// The code of a product series as the search reports it (the maker's prefix already removed); the
// comparison is exact, so "ipc" or "IPC " is kUnknown.
DeviceTypeCode deviceTypeCodeOf(std::string_view productSeries);
// The text the device tree shows for a code in the loaded language; "ONVIF" as it is; empty for
// kUnknown (the device is still listed).
QString deviceTypeText(DeviceTypeCode code);

// Compares two version texts as this program writes them: the dot-separated parts are compared as
// numbers from the left ("5.10.0" is newer than "5.9.3"), a missing part counts as 0, and only the
// leading digits of each part count. So the "(build)" and "beta" decorations do not order versions:
// "2.1.0(5)beta", "2.1.0(7)" and "2.1.0" compare equal. A part that starts with no digit counts as 0.
// -1 when a is older, 0 when equal, 1 when newer.
int compareVersions(const QString& a, const QString& b);

// The main window's copy of one found device. Made from a search record on the search thread, then
// shared by pointer (the device list owns it); readers on the GUI thread and in worker tasks hold
// their own pointer. The values given here are those of a record that has not been filled yet.
struct _DEVICE_ONLIVE_INFO_ {
  QString devName;
  QString ip;
  QString mask;
  QString mask2;
  QString ip2;
  QString route;  // the gateway
  QString dns1;
  QString dns2;
  QString mac;
  QString deviceType;  // translated; see typeCode
  DeviceTypeCode typeCode = DeviceTypeCode::kUnknown;
  QString version;  // the software version with its build number, as shown
  QString softwareBuildDate;
  QString hardwareVer;
  QString kernelVer;
  QString productModel;  // a single space when the device reports none
  QString runningTime;   // seconds
  QString bootTime;
  QString manufacturer;  // a single space when the device reports none
  int dataPort = 9008;
  int httpPort = 80;
  bool dhcpSwitch = false;
  bool activated = false;
  int httpType = 0;
  int passwordLevel = 3;

  // Overwrites every field from the search record. Called on the search thread.
  void fillFrom(const _device_s_info_& record);
  // A new record filled from the search record. Called on the search thread.
  static std::shared_ptr<_DEVICE_ONLIVE_INFO_> fromSearch(const _device_s_info_& record);

  // The version text shown for a software version and build number: "(build)" goes in front of
  // every "beta" (any case, written back as "beta") or, without one, at the end; -1 means no build
  // number. A "3.4.2" version carries a sub-version in the first part of the second subnet mask.
  static QString versionText(const QString& softwareVer, int build, const QString& mask2);
};

using OnliveDeviceInfoPtr = std::shared_ptr<_DEVICE_ONLIVE_INFO_>;
