#pragma once

// The interface of one device on the framed protocol. Operations that a device class does not
// implement keep the defaults below (0, or 11 where the operation must not look successful).

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "device/framed/NetProtocol.h"

class CNetDevice {
 public:
  // 64 channels of 5 value bytes, for the value types 0, 1, 3, 2 and 4 in that byte order.
  static constexpr std::size_t kPictureChannels = 64;
  static constexpr std::size_t kPictureValues = 5;
  static constexpr std::size_t kPictureTableSize = kPictureChannels * kPictureValues;
  using PictureTable = std::array<std::uint8_t, kPictureTableSize>;
  static constexpr std::size_t kDeviceRecordSize = 260;
  using DeviceRecord = std::array<std::uint8_t, kDeviceRecordSize>;

  virtual ~CNetDevice() = default;

  // Every operation below may be called on any thread; each blocks its caller for at most its
  // own deadline.
  virtual int Login(const std::string& user, const std::string& password, NET_LOGIN_INFO* info, bool upgradeMode) = 0;
  virtual int StartLiveStream(int streamType, int streamIndex) = 0;
  virtual int StopLiveStream(int streamType, int streamIndex) = 0;
  virtual int SendLiveStreamIndex(std::uint32_t value) = 0;
  // *length: the buffer's capacity in, the reply's length out; a reply larger than the buffer is
  // not copied (4).
  virtual int GetDeviceData(void* buffer, int* length);
  virtual int WriteConfigItems(const void* data, int length);
  virtual int ReadConfigItems(const void* data, int length, std::vector<std::uint8_t>& reply);
  virtual int GetChannelData(std::vector<std::uint8_t>& reply);
  virtual int CloseDataRequest();
  virtual int TriggerData401(std::uint32_t value);
  // type 0, 1, 2 or 3 selects the upgrade data command.
  virtual int SendUpgradeData(const void* data, int length, int type);
  virtual int GetUpgradeProgress(int* percent, std::uint32_t packageSize, int* estimate);
  virtual int ResetUpgradeQuery();
  virtual int CheckUpgrade();
  virtual int PollUpgradePercent(int* percent);
  virtual int SendCommand205();
  virtual int GetPictureTable(PictureTable& table);
  virtual bool SendPictureChannel(int channel, const PictureTable& table);
  // value holds length bytes: type 0-4 use the first, type 5 the first two, type 6 three words.
  virtual int SetPictureValue(int channel, int valueType, const void* value, int length);
  virtual int SendPictureQuery();
  virtual int StartTalk();
  virtual int SendTalkData(const void* data, int length);
  virtual int StopTalk();
  // 0 logged in, 4 before a login and after the link is lost.
  virtual int GetLinkState();
  virtual int GetDeviceRecord(DeviceRecord& record);
};
