#pragma once

#include <cstdint>
#include <memory>

// One found device as the search reports it: a plain fixed-size record, zero-filled when made
// (then activated 1). Texts are zero-terminated and cut to their capacity - 1. A record is never
// changed once it is shared: an update is a new record put in place of the old pointer.
struct _device_s_info_ {
  char devName[32];
  char ip[20];
  char mask[20];
  char mask2[20];
  char ip2[20];
  char route[20];
  char dns1[20];
  char dns2[20];
  std::int32_t dataPort;
  std::int32_t httpPort;
  char key[64];  // the MAC, "AA:BB:CC:DD:EE:FF"
  char productSeries[16];
  char softwareVer[16];
  char softwareBuildDate[16];
  char hardwareVer[16];
  char kernelVer[16];
  char productModel[32];
  char runningTime[64];
  char bootTime[20];
  char manufacturer[24];
  std::uint8_t dhcpSwitch;
  std::int32_t build;
  std::uint8_t activated;
  char encryptType[20];
  std::int32_t httpType;  // 1: the web page is served over HTTPS
  std::int32_t passwordLevel;

  _device_s_info_();
  // Whole records, padding included, so that equal records compare equal byte for byte.
  _device_s_info_(const _device_s_info_& other);
  _device_s_info_& operator=(const _device_s_info_& other);
  // Byte for byte.
  bool operator==(const _device_s_info_& other) const;
};

using DeviceSearchRecordPtr = std::shared_ptr<const _device_s_info_>;

// A search event: 0 found, 1 removed, 2 changed, 3 end of a pass (no device).
struct SEARCH_INFO {
  enum Type { kFound = 0, kRemoved = 1, kChanged = 2, kPassEnd = 3 };
  int type = kFound;
  DeviceSearchRecordPtr device;
};
