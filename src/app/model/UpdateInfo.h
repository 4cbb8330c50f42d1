#pragma once

#include <cstdint>

#include "app/model/OnliveDeviceInfo.h"

// The batch entry: one per eligible ticked device, rebuilt by every batch and copied by value to
// the workers. Text fields are zero-filled and always keep a terminating zero.
struct _update_Info {
  char mac[64] = {};
  char connectIp[20] = {};  // the address the device is reached at
  char ip[20] = {};
  char mask[20] = {};
  char gateway[20] = {};
  std::int32_t dataPort = 9008;
  std::int32_t httpPort = 80;
  char user[36] = {};
  char password[36] = {};
  std::uint8_t dhcp = 0;
  std::uint8_t oldFirmware = 0;  // version text "4.…"
  char* requestBody = nullptr;   // owned by the worker call that is handed it
  std::int32_t requestLength = 0;
  char version[32] = {};
  std::uint8_t rtsp = 0;
  std::uint8_t activated = 0;

  _update_Info() = default;
  _update_Info(const _update_Info&) = default;
  _update_Info& operator=(const _update_Info&) = default;
  // The password leaves no copy in freed memory.
  ~_update_Info();

  // An entry for the device with the batch credentials (UTF-8, cut to their fields).
  static _update_Info fromDevice(const _DEVICE_ONLIVE_INFO_& device, const QString& user, const QString& password);
  // Sent by the batches that require activation: firmware older than "5.1." or activated.
  bool passesActivationRule() const;
};

// Whether the version text is of the old firmware line ("4.…").
bool isOldFirmware(const QString& version);
// Whether firmware of this version refuses settings and a preview until the device is activated
// (byte-wise from "5.1." on).
bool versionNeedsActivation(const char* version);

// Copies text into a fixed field, zero-filled, cut so that the last byte stays zero.
void copyField(char* field, std::size_t capacity, const QByteArray& text);
template <std::size_t N>
void copyField(char (&field)[N], const QByteArray& text) {
  copyField(field, N, text);
}
