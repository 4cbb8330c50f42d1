// CNetDVSDevice, by role: media frames, live streams and talk.

#include <algorithm>
#include <cstring>

#include "core/crypto/Wiped.h"
#include "device/framed/CNetDVSDevice.h"
#include "device/framed/CNetDVSDeviceShared.h"
#include "device/framed/CommandCipher.h"
#include "log/LogObject.h"

// ---- media ----

bool CNetDVSDevice::DecodeMediaFrame(const std::uint8_t* data, std::size_t size, bool encryption,
                                     std::uint32_t deviceNumber, std::uint32_t audioWord,
                                     std::vector<std::uint8_t>& frame, FRAME_INFO& info) {
  info = FRAME_INFO{};
  frame.clear();
  if (!data || size < FRAME_HEADER::kSize) return false;
  const FRAME_HEADER header = FRAME_HEADER::decode(data);
  if (header.kind != FRAME_HEADER::kVideo && header.kind != FRAME_HEADER::kAudio) return true;
  // The frame's own length must lie inside its message; bytes after it are not the frame's.
  if (header.dataLength > size - FRAME_HEADER::kSize) return false;
  frame.assign(data + FRAME_HEADER::kSize, data + FRAME_HEADER::kSize + header.dataLength);
  const bool video = header.kind == FRAME_HEADER::kVideo;
  if (encryption && (!video || header.byte3 != 0)) {
    // The device enciphers whole blocks of the head; a frame shorter than the head has only
    // its whole blocks enciphered.
    const std::size_t head =
        std::min(kEncryptedFrameHead, frame.size() / zyr::kCommandCipherBlock * zyr::kCommandCipherBlock);
    if (head > 0) {
      zyr::SecretText key;
      netdvs::makeLinkKeyText(deviceNumber, key);
      if (!zyr::decryptCommandDataInPlace(frame.data(), head, key.get())) return false;
    }
  }
  info.mediaKind = header.kind;
  info.keyFrame = video ? header.byte3 : 1;
  info.timeSeconds = static_cast<std::uint32_t>(header.timeMicroseconds / 1000000);
  info.dataLength = header.dataLength;
  info.timeMicroseconds = header.timeMicroseconds;
  info.word24 = header.word24;
  info.word28 = header.word28;
  info.frameByte2 = header.byte2;
  info.decodeType = header.byte1;
  info.width = video ? header.word8 : audioWord;
  info.height = video ? header.word12 : 0;
  info.data = frame.data();
  return true;
}

void CNetDVSDevice::onMediaFrame(const std::uint8_t* data, std::size_t size) {
  std::uint32_t audioWord;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    audioWord = audioWord_;
  }
  std::vector<std::uint8_t> frame;
  FRAME_INFO info;
  if (!DecodeMediaFrame(data, size, EncryptionMode(), hello_.deviceNumber, audioWord, frame, info)) {
    ZYR_LOG(2, "malformed media frame of %zu bytes dropped, mac: %s", size, mac_.c_str());
    return;
  }
  notify(kNetEventFrame, -1, &info);
}

// ---- streams ----

int CNetDVSDevice::StartLiveStream(int streamType, int streamIndex) {
  std::lock_guard<std::mutex> lock(streamMutex_);
  const auto key = std::make_pair(streamType, streamIndex);
  const auto it = streams_.find(key);
  if (it != streams_.end()) {
    ++it->second;
    SendLiveStreamIndex(static_cast<std::uint32_t>(streamIndex));
    return kNetOk;
  }
  ZYR_LOG(1, "open live stream, type: %d, index: %d", streamType, streamIndex);
  const std::uint8_t data[4] = {static_cast<std::uint8_t>(streamType), static_cast<std::uint8_t>(streamIndex), 0, 0};
  const int result = SendCommand(CMD_REQUEST_STREAM_START, sizeof data, data);
  if (result != kNetOk) {
    ZYR_LOG(2, "open live stream failed %d, type: %d, index: %d", result, streamType, streamIndex);
    return result;
  }
  ZYR_LOG(1, "open live stream succeed, type: %d, index: %d", streamType, streamIndex);
  streams_[key] = 1;
  return kNetOk;
}

int CNetDVSDevice::StopLiveStream(int streamType, int streamIndex) {
  std::lock_guard<std::mutex> lock(streamMutex_);
  const auto it = streams_.find(std::make_pair(streamType, streamIndex));
  if (it == streams_.end()) return kNetFailed;
  if (--it->second > 0) return kNetOk;
  streams_.erase(it);
  ZYR_LOG(1, "close live stream, type: %d, index: %d", streamType, streamIndex);
  const std::uint8_t data[4] = {static_cast<std::uint8_t>(streamType), static_cast<std::uint8_t>(streamIndex), 0, 0};
  return SendCommand(CMD_REQUEST_STREAM_STOP, sizeof data, data);
}

int CNetDVSDevice::SendLiveStreamIndex(std::uint32_t value) {
  std::uint8_t data[4];
  netStore32(data, value);
  return SendCommand(CMD_REQUEST_STREAM_INDEX, sizeof data, data);
}

int CNetDVSDevice::SendStreamSwitch(bool on) {
  const std::uint8_t zero[4] = {};
  return SendCommand(on ? CMD_REQUEST_STREAM_SWITCH_ON : CMD_REQUEST_STREAM_SWITCH_OFF, sizeof zero, zero);
}

// ---- talk ----

int CNetDVSDevice::StartTalk() {
  return pollYesNo(CMD_REQUEST_TALK_START, {CMD_REPLY_TALK_OK, CMD_REPLY_TALK_REFUSED}, kNetTalkRefused);
}

int CNetDVSDevice::SendTalkData(const void* data, int length) {
  if (length < 0 || (length > 0 && !data)) return kNetLinkFailure;
  std::vector<std::uint8_t> payload(FRAME_HEADER::kSize + static_cast<std::size_t>(length));
  FRAME_HEADER header;
  header.kind = FRAME_HEADER::kAudio;
  header.byte1 = 32;
  header.byte2 = 0;
  header.byte3 = 1;
  header.dataLength = static_cast<std::uint32_t>(length);
  header.encode(payload.data());
  if (length > 0) std::memcpy(payload.data() + FRAME_HEADER::kSize, data, static_cast<std::size_t>(length));
  return SendCommand(CMD_REQUEST_TALK_DATA, payload.size(), payload.data());
}

int CNetDVSDevice::StopTalk() {
  const int result = SendCommand(CMD_REQUEST_TALK_STOP, 0, nullptr);
  std::lock_guard<std::mutex> lock(mutex_);
  commandState_ = kIdle;
  return result;
}
