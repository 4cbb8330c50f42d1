#include "device/framed/CNetIPCDevice.h"

#include <chrono>

CNetIPCDevice::CNetIPCDevice() = default;

CNetIPCDevice::~CNetIPCDevice() { Release(); }

void CNetIPCDevice::Release() {
  forward_ = false;
  // Destroying the device joins its link's threads, so no frame reaches the sink afterwards.
  device_.reset();
}

bool CNetIPCDevice::adopt(std::unique_ptr<CNetDVSDevice> device, int code, int* error) {
  if (error) *error = device ? kNetOk : code;
  device_ = std::move(device);
  return device_ != nullptr;
}

bool CNetIPCDevice::CreateFromSocket(SWL_socket_t socket, CNetDVSDevice::Hello hello, int* error) {
  Release();
  int code = kNetFailed;
  auto device = CNetDVSDevice::CreateServerObjectFromSocket(socket, hello, &CNetIPCDevice::OnDeviceEvent, this, &code);
  return adopt(std::move(device), code, error);
}

bool CNetIPCDevice::CreateFromSocketEx(SWL_socket_t socket, CNetDVSDevice::Hello hello, int* error) {
  Release();
  int code = kNetFailed;
  auto device =
      CNetDVSDevice::CreateServerObjectFromSocketEx(socket, hello, &CNetIPCDevice::OnDeviceEvent, this, &code);
  return adopt(std::move(device), code, error);
}

bool CNetIPCDevice::CreateFromLink(SWL_TCPLink* link, CNetDVSDevice::Hello hello, int* error) {
  Release();
  int code = kNetFailed;
  auto device = CNetDVSDevice::CreateServerObjectFromLink(link, hello, &CNetIPCDevice::OnDeviceEvent, this, &code);
  return adopt(std::move(device), code, error);
}

int CNetIPCDevice::Login(const std::string& user, const std::string& password) {
  if (!device_) return kNetLinkFailure;
  NET_LOGIN_INFO info;
  const int result = device_->Login(user, password, &info, false);
  if (result != kNetOk) Release();
  return result;
}

int CNetIPCDevice::DvrLogin(const std::string& user, const std::string& password) {
  if (!device_) return kNetLinkFailure;
  const int result = device_->DvrLogin(user, password);
  if (result != kNetOk) Release();
  return result;
}

bool CNetIPCDevice::StartLiveStream(int index) {
  if (!device_) return false;
  started_ = 1;
  forward_ = true;
  return device_->StartLiveStream(0, index) == kNetOk;
}

bool CNetIPCDevice::StopLiveStream(int index) {
  if (forward_ && device_) {
    device_->StopLiveStream(0, index);
    forward_ = false;
  }
  return true;
}

int CNetIPCDevice::SendUpgradeData(const void* data, int length, int type) {
  return device_ ? device_->SendUpgradeData(data, length, type) : kNetLinkFailure;
}

int CNetIPCDevice::GetUpgradeProgress(int* percent, std::uint32_t packageSize, int* estimate) {
  if (estimate) *estimate = 0;
  return device_ ? device_->GetUpgradeProgress(percent, packageSize, estimate) : kNetLinkFailure;
}

int CNetIPCDevice::WriteConfigItems(const void* data, int length) {
  return device_ ? device_->WriteConfigItems(data, length) : kNetLinkFailure;
}

int CNetIPCDevice::ReadConfigItems(const void* data, int length, std::vector<std::uint8_t>& reply) {
  reply.clear();
  return device_ ? device_->ReadConfigItems(data, length, reply) : kNetLinkFailure;
}

int CNetIPCDevice::GetLinkState() { return device_ ? device_->GetLinkState() : kNetLinkFailure; }

int CNetIPCDevice::DvrStartUpgrade(std::vector<std::uint8_t>& reply) {
  reply.clear();
  return device_ ? device_->DvrStartUpgrade(reply) : kNetLinkFailure;
}

int CNetIPCDevice::DvrSendUpgradeData(const void* packet, int length, std::vector<std::uint8_t>& reply) {
  reply.clear();
  return device_ ? device_->DvrSendUpgradeData(packet, length, reply) : kNetLinkFailure;
}

int CNetIPCDevice::DvrQueryUpgrade(std::vector<std::uint8_t>& reply) {
  reply.clear();
  return device_ ? device_->DvrQueryUpgrade(reply) : kNetLinkFailure;
}

int CNetIPCDevice::RequestApi(const void* request, int length) {
  return device_ ? device_->RequestApi(request, length) : kNetLinkFailure;
}

int CNetIPCDevice::RequestApiEx(const char* name, int nameLength, std::string& reply, const void* body,
                                int bodyLength) {
  reply.clear();
  return device_ ? device_->RequestApiEx(name, nameLength, reply, body, bodyLength) : kNetLinkFailure;
}

std::uint64_t CNetIPCDevice::CurrentFileTime() {
  constexpr std::uint64_t kEpochDifference = 116444736000000000ull;  // 1601 to 1970 in 100-ns units
  const auto since1970 =
      std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now().time_since_epoch()).count();
  return kEpochDifference + static_cast<std::uint64_t>(since1970 / 100);
}

int CNetIPCDevice::OnDeviceEvent(void* user, CNetDevice*, int kind, int, const void* data) {
  auto* self = static_cast<CNetIPCDevice*>(user);
  if (!self || kind != kNetEventFrame || !data || !self->forward_) return 0;
  if (FrameSink* sink = self->sink_.load()) sink->inputFrame(data, -1);
  return 0;
}
