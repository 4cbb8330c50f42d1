#include "device/framed/CNetDevice.h"

int CNetDevice::GetDeviceData(void*, int*) { return kNetOk; }
int CNetDevice::WriteConfigItems(const void*, int) { return kNetNotSupported; }
int CNetDevice::ReadConfigItems(const void*, int, std::vector<std::uint8_t>&) { return kNetNotSupported; }
int CNetDevice::GetChannelData(std::vector<std::uint8_t>& reply) {
  reply.clear();
  return kNetOk;
}
int CNetDevice::CloseDataRequest() { return kNetOk; }
int CNetDevice::TriggerData401(std::uint32_t) { return kNetOk; }
int CNetDevice::SendUpgradeData(const void*, int, int) { return kNetOk; }
int CNetDevice::GetUpgradeProgress(int*, std::uint32_t, int*) { return kNetOk; }
int CNetDevice::ResetUpgradeQuery() { return kNetNotSupported; }
int CNetDevice::CheckUpgrade() { return kNetNotSupported; }
int CNetDevice::PollUpgradePercent(int*) { return kNetOk; }
int CNetDevice::SendCommand205() { return kNetOk; }
int CNetDevice::GetPictureTable(PictureTable&) { return kNetOk; }
bool CNetDevice::SendPictureChannel(int, const PictureTable&) { return false; }
int CNetDevice::SetPictureValue(int, int, const void*, int) { return kNetOk; }
int CNetDevice::SendPictureQuery() { return kNetOk; }
int CNetDevice::StartTalk() { return kNetOk; }
int CNetDevice::SendTalkData(const void*, int) { return kNetOk; }
int CNetDevice::StopTalk() { return kNetOk; }
int CNetDevice::GetLinkState() { return kNetLinkFailure; }
int CNetDevice::GetDeviceRecord(DeviceRecord&) { return kNetOk; }
