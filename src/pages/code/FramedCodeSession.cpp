#include "pages/code/FramedCodeSession.h"

#include "device/framed/CNetDVSDevice.h"
#include "device/framed/NetProtocol.h"
#include "pages/code/StreamEncodingBlock.h"
#include "log/LogObject.h"

namespace {

int ignoreEvents(void*, CNetDevice*, int, int, const void*) { return 0; }

constexpr int kLoginWrongUser = 1;
constexpr int kLoginRefused = 2;
constexpr int kLoginTooMany = 6;

}  // namespace

FramedCodeSession::~FramedCodeSession() = default;

int FramedCodeSession::mapDeviceError(int error) {
  switch (error) {
    case kLoginWrongUser:
      return kWrongUserOrPassword;
    case kLoginRefused:
      return kRefused;
    case kLoginTooMany:
      return kTooManyConnections;
    default:
      return kConnectFailed;
  }
}

std::string FramedCodeSession::replyBody(const std::string& reply) {
  if (reply.rfind("HTTP/", 0) != 0) return reply;
  const std::size_t end = reply.find("\r\n\r\n");
  return end == std::string::npos ? std::string() : reply.substr(end + 4);
}

bool FramedCodeSession::connectTo(const std::string& address, int& status) {
  int error = kNetOk;
  device_ = CNetDVSDevice::CreateServerObject(record_.mac, address, record_.port, &ignoreEvents, nullptr, &error,
                                              kConnectTimeoutMs + kGreetingTimeoutMs);
  if (device_) return true;
  ZYR_LOG(3, "connect failed %d, mac: %s, ip: %s:%d", error, record_.mac.c_str(), address.c_str(), record_.port);
  status = kConnectFailed;
  return false;
}

int FramedCodeSession::open() {
  if (device_) return kNone;
  int status = kNone;
  if (!connectTo(record_.address, status) && (record_.address2.empty() || !connectTo(record_.address2, status)))
    return status;
  const int code = device_->Login(record_.user, record_.password.get(), nullptr, false);
  if (code != kNetOk) {
    ZYR_LOG(3, "login failed %d, mac: %s, ip: %s:%d", code, record_.mac.c_str(), record_.address2.c_str(),
            record_.port);
    device_.reset();
    return mapDeviceError(code);
  }
  return kNone;
}

int FramedCodeSession::requestApi(const std::string& name, const std::string& body, std::string& replyBodyText) {
  replyBodyText.clear();
  if (const int status = open(); status != kNone) return status;
  std::string reply;
  const int code = device_->RequestApiEx(name.c_str(), static_cast<int>(name.size()), reply, body.data(),
                                         static_cast<int>(body.size()));
  if (code != kNetOk) return kRequestFailed;
  replyBodyText = replyBody(reply);
  return kDone;
}

int FramedCodeSession::readBlock(std::vector<std::uint8_t>& block) {
  block.clear();
  if (const int status = open(); status != kNone) return status;
  const std::vector<std::uint8_t> query = StreamEncodingBlock::query(
      {StreamEncodingBlock::kResolutionCaps, StreamEncodingBlock::kQualityLevels, StreamEncodingBlock::kEncodeTypeCaps,
       StreamEncodingBlock::kProfileCaps, StreamEncodingBlock::kResolutionId, StreamEncodingBlock::kFrameRate,
       StreamEncodingBlock::kBitRateType, StreamEncodingBlock::kQuality, StreamEncodingBlock::kBitRate,
       StreamEncodingBlock::kGop, StreamEncodingBlock::kEncodeType, StreamEncodingBlock::kProfile});
  if (device_->ReadConfigItems(query.data(), static_cast<int>(query.size()), block) != kNetOk) return kRequestFailed;
  return kDone;
}

int FramedCodeSession::writeBlock(const std::vector<std::uint8_t>& block) {
  if (const int status = open(); status != kNone) return status;
  return device_->WriteConfigItems(block.data(), static_cast<int>(block.size())) == kNetOk ? kDone : kSetFailed;
}
