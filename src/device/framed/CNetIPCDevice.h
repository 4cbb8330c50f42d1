#pragma once

// One camera on the framed protocol, made from a socket (or link) whose greeting the caller has
// already read: a few forwarding operations, and the camera's media frames turned into calls of
// a frame sink. After a failed login the wrapper holds no device, and every operation answers
// with failure until it is created again.
//
// Threads: operations from any one thread at a time; OnDeviceEvent runs on the device link's
// receive thread.

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "device/framed/CNetDVSDevice.h"
#include "device/framed/FrameSink.h"

class CNetIPCDevice {
 public:
  CNetIPCDevice();
  virtual ~CNetIPCDevice();
  CNetIPCDevice(const CNetIPCDevice&) = delete;
  CNetIPCDevice& operator=(const CNetIPCDevice&) = delete;

  // Makes the inner device on the socket; true when made, *error 0 then, else the device's
  // error (13 or 14 for a version other than 3). A device made before is released first.
  bool CreateFromSocket(SWL_socket_t socket, CNetDVSDevice::Hello hello, int* error);
  // The same for every version from 3 up.
  bool CreateFromSocketEx(SWL_socket_t socket, CNetDVSDevice::Hello hello, int* error);
  // The same on the link that read the greeting; on success the link is the device's.
  bool CreateFromLink(SWL_TCPLink* link, CNetDVSDevice::Hello hello, int* error);
  // Releases the inner device; the wrapper may be created again.
  void Release();
  bool HasDevice() const { return device_ != nullptr; }

  // 0 or the device's login error; on failure the inner device is released. 4 without a device.
  int Login(const std::string& user, const std::string& password);
  int DvrLogin(const std::string& user, const std::string& password);

  // Frames go to the sink while a stream runs. Set it before the stream starts; null drops them.
  void SetFrameSink(FrameSink* sink) { sink_.store(sink); }
  bool StartLiveStream(int index);
  bool StopLiveStream(int index);

  // Forwarded to the inner device; 4 (or an empty reply) without one.
  int SendUpgradeData(const void* data, int length, int type);
  int GetUpgradeProgress(int* percent, std::uint32_t packageSize, int* estimate);
  int WriteConfigItems(const void* data, int length);
  int ReadConfigItems(const void* data, int length, std::vector<std::uint8_t>& reply);
  int GetLinkState();
  int DvrStartUpgrade(std::vector<std::uint8_t>& reply);
  int DvrSendUpgradeData(const void* packet, int length, std::vector<std::uint8_t>& reply);
  int DvrQueryUpgrade(std::vector<std::uint8_t>& reply);
  int RequestApi(const void* request, int length);
  int RequestApiEx(const char* name, int nameLength, std::string& reply, const void* body, int bodyLength);

  // The system time as 100-ns units since 1601-01-01.
  static std::uint64_t CurrentFileTime();

  // The device callback: media frames to the sink while forwarding; everything else dropped.
  static int OnDeviceEvent(void* user, CNetDevice* device, int kind, int length, const void* data);

  CNetDVSDevice* Device() const { return device_.get(); }

 private:
  bool adopt(std::unique_ptr<CNetDVSDevice> device, int code, int* error);

  std::unique_ptr<CNetDVSDevice> device_;
  std::atomic<FrameSink*> sink_{nullptr};
  std::atomic<bool> forward_{false};
  std::atomic<int> started_{0};
};
