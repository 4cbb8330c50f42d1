// CNetDVSDevice, by role: configuration items and data requests, picture values, the API tunnel,
// activation and the QR code.

#include <cstring>

#include "core/crypto/Wiped.h"
#include "device/framed/CNetDVSDevice.h"
#include "device/framed/CNetDVSDeviceShared.h"
#include "device/framed/CommandCipher.h"
#include "log/LogObject.h"

namespace {

// The replies that end a data request: its data, or its refusal.
constexpr std::initializer_list<std::uint32_t> kDataReplies = {CMD_REPLY_DATA_401, CMD_REPLY_DATA_405,
                                                               CMD_REPLY_DATA_REFUSED};

bool isMediaOrEvent(std::uint32_t id) { return id == CMD_REPLY_STREAM_DATA || id == CMD_REPLY_DATA_C03; }

}  // namespace

// ---- data requests ----

int CNetDVSDevice::GetDeviceData(void* buffer, int* length) {
  RequestScope request(*this);
  int sendCode = kNetLinkFailure;
  const int state = pollRequest(CMD_REQUEST_DEVICE_DATA, 0, nullptr, limits().pollMs, &sendCode, kDataReplies);
  if (state < 0) return sendCode;
  std::lock_guard<std::mutex> lock(mutex_);
  switch (state) {
    case kReplied: {
      const int capacity = length ? *length : 0;
      if (length) *length = static_cast<int>(replyData_.size());
      // The caller's buffer takes at most its capacity: a larger reply is not copied.
      if (!buffer || capacity < 0 || static_cast<std::size_t>(capacity) < replyData_.size()) return kNetLinkFailure;
      if (!replyData_.empty()) std::memcpy(buffer, replyData_.data(), replyData_.size());
      return kNetOk;
    }
    case kRefused:
      return failureCode_ == 6 ? 3 : failureCode_ == 5 ? 2 : kNetLinkFailure;
    case kWaiting:
      return kNetTimeout;
    default:
      return kNetLinkFailure;
  }
}

int CNetDVSDevice::WriteConfigItems(const void* data, int length) {
  if (length < 0) return kNetLinkFailure;
  return SendCommand(CMD_REQUEST_WRITE_CONFIG, static_cast<std::size_t>(length), data);
}

int CNetDVSDevice::ReadConfigItems(const void* data, int length, std::vector<std::uint8_t>& reply) {
  reply.clear();
  if (length < 0) return kNetLinkFailure;
  return pollAndTake(CMD_REQUEST_READ_CONFIG, static_cast<std::size_t>(length), data, kDataReplies,
                     [&] { reply = replyData_; });
}

int CNetDVSDevice::GetChannelData(std::vector<std::uint8_t>& reply) {
  reply.clear();
  return pollAndTake(CMD_REQUEST_CHANNEL_DATA, 0, nullptr, kDataReplies, [&] { reply = replyData_; });
}

int CNetDVSDevice::CloseDataRequest() {
  const int result = SendCommand(CMD_REQUEST_CLOSE_DATA, 0, nullptr);
  std::lock_guard<std::mutex> lock(mutex_);
  replyData_.clear();
  replyData_.shrink_to_fit();
  commandState_ = kIdle;
  return result;
}

int CNetDVSDevice::TriggerData401(std::uint32_t value) { return RequestData401(value, nullptr, nullptr); }

int CNetDVSDevice::RequestData401(std::uint32_t, void* buffer, int* length) {
  RequestScope request(*this);
  std::unique_lock<std::mutex> lock;
  if (!awaitHeldReply(CMD_REQUEST_DATA_401, &eventDataHeld_, &NetDeviceTimeouts::replyMs, lock)) return kNetLinkFailure;
  const int capacity = length ? *length : 0;
  if (buffer) {
    if (capacity >= 0 && static_cast<std::size_t>(capacity) >= eventData_.size() && !eventData_.empty())
      std::memcpy(buffer, eventData_.data(), eventData_.size());
  }
  if (length) *length = static_cast<int>(eventData_.size());
  if (buffer) {
    eventData_.clear();
    eventDataHeld_ = false;
  }
  return kNetOk;
}

int CNetDVSDevice::QueryValue30D(int* value) {
  return pollAndTake(CMD_REQUEST_VALUE_30D, 0, nullptr, {CMD_REPLY_VALUE_302, CMD_REPLY_DATA_REFUSED}, [&] {
    if (value) *value = value302_;
  });
}

int CNetDVSDevice::GetDeviceRecord(DeviceRecord& record) {
  RequestScope request(*this);
  std::unique_lock<std::mutex> lock;
  if (!awaitHeldReply(CMD_REQUEST_DEVICE_RECORD, &recordHeld_, &NetDeviceTimeouts::recordMs, lock))
    return kNetLinkFailure;
  record = record_;
  recordHeld_ = false;
  return kNetOk;
}

int CNetDVSDevice::GetRecord40E(std::vector<std::uint8_t>& record) {
  record.clear();
  RequestScope request(*this);
  Catcher catcher;
  catcher.accepts = [](std::uint32_t id) { return !isMediaOrEvent(id); };
  if (exchange(CMD_REQUEST_RECORD_40E, 0, nullptr, catcher, limits().replyMs) != kNetOk) return kNetLinkFailure;
  if (catcher.message.size() < CMD_HEADER::kSize + kRecord40ESize) return kNetLinkFailure;
  const auto* data = catcher.message.data() + CMD_HEADER::kSize;
  record.assign(data, data + kRecord40ESize);
  return kNetOk;
}

int CNetDVSDevice::blockingWord(std::uint32_t command, const void* data, int length, std::uint32_t* word) {
  if (length < 0) return kNetLinkFailure;
  RequestScope request(*this);
  Catcher catcher;
  catcher.accepts = [](std::uint32_t id) { return !isMediaOrEvent(id); };
  if (exchange(command, static_cast<std::size_t>(length), data, catcher, limits().replyMs) != kNetOk)
    return kNetLinkFailure;
  if (catcher.message.size() < CMD_HEADER::kSize + 4) return kNetLinkFailure;
  if (word) *word = netLoad32(catcher.message.data() + CMD_HEADER::kSize);
  return kNetOk;
}

int CNetDVSDevice::RequestD01(const void* data, int length, std::uint32_t* word) {
  return blockingWord(CMD_REQUEST_D01, data, length, word);
}

int CNetDVSDevice::RequestD03(const void* data, int length, std::uint32_t* word) {
  return blockingWord(CMD_REQUEST_D03, data, length, word);
}

int CNetDVSDevice::RequestD04(std::uint32_t* value) {
  RequestScope request(*this);
  std::unique_lock<std::mutex> lock;
  if (!awaitHeldReply(CMD_REQUEST_D04, &value20AHeld_, &NetDeviceTimeouts::recordMs, lock)) return kNetLinkFailure;
  if (value) *value = value20A_;
  return kNetOk;
}

int CNetDVSDevice::SendCommand205() { return SendCommand(CMD_REQUEST_205, 0, nullptr); }

int CNetDVSDevice::SendCommand602() {
  std::uint8_t data[12];
  netStore32(data, 4);
  netStore32(data + 4, 0);
  netStore32(data + 8, 1);
  return SendCommand(CMD_REQUEST_602, sizeof data, data);
}

int CNetDVSDevice::SendCommand30F(std::uint32_t value) {
  std::uint8_t data[4];
  netStore32(data, value);
  return SendCommand(CMD_REQUEST_30F, sizeof data, data);
}

// ---- picture values ----

int CNetDVSDevice::GetPictureTable(PictureTable& table) {
  std::lock_guard<std::mutex> lock(mutex_);
  table = pictureTable_;
  return kNetOk;
}

namespace {

// The channel's values of types 0, 1, 2 and 3 as four words.
void pictureWords(const CNetDevice::PictureTable& table, std::size_t channel, std::uint8_t (&out)[16]) {
  const std::uint8_t* entry = table.data() + channel * CNetDevice::kPictureValues;
  for (std::size_t type = 0; type < 4; ++type) netStore32(out + 4 * type, entry[netdvs::kPicturePosition[type]]);
}

}  // namespace

bool CNetDVSDevice::SendPictureChannel(int channel, const PictureTable& table) {
  if (channel < 0 || static_cast<std::size_t>(channel) >= kPictureChannels) return false;
  std::uint8_t data[16];
  pictureWords(table, static_cast<std::size_t>(channel), data);
  return SendCommand(CMD_REQUEST_PICTURE_SET, sizeof data, data) == kNetOk;
}

int CNetDVSDevice::SetPictureValue(int channel, int valueType, const void* value, int length) {
  if (channel < 0 || static_cast<std::size_t>(channel) >= kPictureChannels || !value || length < 0)
    return kNetLinkFailure;
  const auto* bytes = static_cast<const std::uint8_t*>(value);
  const auto size = static_cast<std::size_t>(length);
  if (valueType >= 0 && valueType <= 4) {
    if (size < 1) return kNetLinkFailure;
    std::uint8_t data[16];
    {
      std::lock_guard<std::mutex> lock(mutex_);
      pictureTable_[static_cast<std::size_t>(channel) * kPictureValues + netdvs::kPicturePosition[valueType]] =
          bytes[0];
      pictureWords(pictureTable_, static_cast<std::size_t>(channel), data);
    }
    return SendCommand(CMD_REQUEST_PICTURE_SET, sizeof data, data);
  }
  if (valueType == 5) {
    if (size < 2) return kNetLinkFailure;
    const std::uint8_t data[4] = {static_cast<std::uint8_t>(channel), bytes[0], bytes[1], 0};
    return SendCommand(CMD_REQUEST_PICTURE_PAIR, sizeof data, data);
  }
  if (valueType == 6) {
    if (size < 12) return kNetLinkFailure;
    return SendCommand(CMD_REQUEST_PICTURE_WORDS, 12, bytes);
  }
  return kNetLinkFailure;
}

int CNetDVSDevice::SendPictureQuery() { return SendCommand(CMD_REQUEST_PICTURE_QUERY, 0, nullptr); }

// ---- API tunnel ----

int CNetDVSDevice::ParseApiStatus(std::string_view reply) {
  constexpr std::string_view kPrefix = "HTTP/1.1 ";
  if (reply.substr(0, kPrefix.size()) != kPrefix) return -1;
  std::size_t pos = kPrefix.size();
  int status = 0;
  std::size_t digits = 0;
  while (pos < reply.size() && reply[pos] >= '0' && reply[pos] <= '9' && digits < 4) {
    status = status * 10 + (reply[pos] - '0');
    ++pos;
    ++digits;
  }
  if (digits == 0 || digits > 3) return -1;
  if (pos < reply.size() && reply[pos] != ' ' && reply[pos] != '\r' && reply[pos] != '\n') return -1;
  return status;
}

int CNetDVSDevice::apiExchange(const std::vector<std::uint8_t>& request, std::string* reply) {
  if (reply) reply->clear();
  RequestScope lockRequest(*this);
  int limit;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    apiHeld_ = false;
    apiReply_.clear();
    limit = timeouts_.replyMs;
  }
  const bool encrypted = EncryptionMode();
  zyr::SecretText key;
  if (encrypted) netdvs::makeLinkKeyText(hello_.deviceNumber, key);
  int sent;
  if (encrypted) {
    std::vector<std::uint8_t> cipher = zyr::encryptCommandData(request.data(), request.size(), key.get());
    if (cipher.empty() && !request.empty()) return kNetLinkFailure;
    sent = SendCommand(CMD_REQUEST_API, cipher.size(), cipher.data());
  } else {
    sent = SendCommand(CMD_REQUEST_API, request.size(), request.data());
  }
  if (sent != kNetOk) return kNetLinkFailure;
  const WaitEnd end = waitUntil(limit, [this] { return apiHeld_; });
  std::vector<std::uint8_t> held;
  std::uint32_t status;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    held.swap(apiReply_);
    status = apiStatus_;
    apiHeld_ = false;
  }
  if (end != WaitEnd::Done) {
    ZYR_LOG(2, "no API reply, mac: %s", mac_.c_str());
    return kNetLinkFailure;
  }
  // A reply with a status in its command header is a refusal, whatever its text says.
  if (status != 0) return kNetLinkFailure;
  std::string text;
  if (encrypted) {
    if (held.size() % zyr::kCommandCipherBlock != 0) return kNetLinkFailure;
    std::vector<std::uint8_t> plain = zyr::decryptCommandData(held.data(), held.size(), key.get());
    if (plain.size() != held.size()) return kNetLinkFailure;
    // The padding of the last block is zeros after the text.
    while (!plain.empty() && plain.back() == 0) plain.pop_back();
    text.assign(plain.begin(), plain.end());
  } else {
    text.assign(held.begin(), held.end());
  }
  const int httpStatus = ParseApiStatus(text);
  if (reply) reply->swap(text);
  return httpStatus == 200 ? kNetOk : kNetLinkFailure;
}

int CNetDVSDevice::RequestApi(const void* request, int length) {
  if (!request || length < static_cast<int>(API_REQUEST::kNameSize)) return kNetLinkFailure;
  const auto* bytes = static_cast<const std::uint8_t*>(request);
  return apiExchange(std::vector<std::uint8_t>(bytes, bytes + length), nullptr);
}

int CNetDVSDevice::RequestApiEx(const char* name, int nameLength, std::string& reply, const void* body,
                                int bodyLength) {
  reply.clear();
  if (!name || nameLength <= 0 || bodyLength < 0 || (bodyLength > 0 && !body)) return kNetLinkFailure;
  const auto nameSize = static_cast<std::size_t>(nameLength);
  // The name field keeps a terminating zero for the device's parser.
  if (nameSize >= API_REQUEST::kNameSize) {
    ZYR_LOG(2, "API name of %zu bytes is too long, mac: %s", nameSize, mac_.c_str());
    return kNetLinkFailure;
  }
  // Without a body the name bytes form it too.
  const std::size_t tail = bodyLength > 0 ? static_cast<std::size_t>(bodyLength) : nameSize;
  std::vector<std::uint8_t> request(API_REQUEST::kNameSize + tail, 0);
  std::memcpy(request.data(), name, nameSize);
  std::memcpy(request.data() + API_REQUEST::kNameSize, bodyLength > 0 ? body : name, tail);
  return apiExchange(request, &reply);
}

// ---- activation and QR ----

int CNetDVSDevice::ActivateDevice(const void* data, int length) {
  if (!data || length < 0 || static_cast<std::size_t>(length) > ACTIVE_DEVICE_PARAM::kMaxData) return kNetFailed;
  RequestScope request(*this);
  std::uint8_t param[ACTIVE_DEVICE_PARAM::kSize] = {};
  netStore32(param, static_cast<std::uint32_t>(length));
  std::memcpy(param + 4, data, static_cast<std::size_t>(length));
  int limit;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    replyMap_[CMD_REPLY_ACTIVE_DEVICE] = -1;
    statusEvent_ = false;
    limit = timeouts_.activateMs;
  }
  const int sent = SendCommand(CMD_REQUEST_ACTIVE_DEVICE, sizeof param, param);
  zyr::wipeBytes(param, sizeof param);
  if (sent != kNetOk) return sent;
  // Without a receive thread (a device made from a socket for its activation) this reads the
  // link itself.
  const WaitEnd end = waitUntil(limit, [this] { return statusEvent_; });
  std::lock_guard<std::mutex> lock(mutex_);
  if (end == WaitEnd::TimedOut) {
    ZYR_LOG(2, "CMD_REPLY_ACTIVE_DEVICE timeout");
    return kNetTimeout;
  }
  if (linkLost_) return kNetLinkFailure;
  return replyMap_[CMD_REPLY_ACTIVE_DEVICE] == 0 ? kNetOk : kNetFailed;
}

int CNetDVSDevice::SetQrCode(const char* text, int length, std::uint32_t* result) {
  if (!text || length < 0 || static_cast<std::size_t>(length) > kMaxQrText) return kNetFailed;
  RequestScope request(*this);
  {
    std::lock_guard<std::mutex> lock(mutex_);
    replyMap_.erase(CMD_REPLY_214);
    replyMap_.erase(CMD_REPLY_20F);
  }
  int sendCode = kNetLinkFailure;
  const int state =
      pollRequest(CMD_REQUEST_QR_CODE, static_cast<std::size_t>(length), text, limits().qrMs, &sendCode, {});
  if (state < 0) return sendCode;
  std::lock_guard<std::mutex> lock(mutex_);
  if (state == kReplied) {
    // The reply that ended the wait carries the device's word.
    const auto it = replyMap_.count(CMD_REPLY_214) ? replyMap_.find(CMD_REPLY_214) : replyMap_.find(CMD_REPLY_20F);
    if (result) *result = it == replyMap_.end() ? 0 : static_cast<std::uint32_t>(it->second);
    return kNetOk;
  }
  return state == kLost ? kNetLinkFailure : kNetFailed;
}
