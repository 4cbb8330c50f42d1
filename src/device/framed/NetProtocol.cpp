#include "device/framed/NetProtocol.h"

#include <cstring>

DEVICE_HELLO DEVICE_HELLO::decode(const std::uint8_t* bytes) {
  DEVICE_HELLO hello;
  std::memcpy(hello.raw.data(), bytes, kSize);
  hello.deviceType = netLoad32(bytes + 4);
  hello.productType = netLoad32(bytes + 8);
  hello.protocolVersion = netLoad32(bytes + 12);
  hello.deviceWord = netLoad32(bytes + 16);
  hello.encryptType = netLoad32(bytes + 24);
  std::memcpy(hello.loginKey.data(), bytes + 28, hello.loginKey.size());
  hello.loginEncryptByte = bytes[44];
  hello.deviceNumber = static_cast<std::uint32_t>(bytes[45]) | static_cast<std::uint32_t>(bytes[46]) << 8 |
                       static_cast<std::uint32_t>(bytes[47]) << 16;
  hello.loginMode = bytes[52];
  return hello;
}

std::array<std::uint8_t, DEVICE_HELLO::kSize> DEVICE_HELLO::encode() const {
  std::array<std::uint8_t, kSize> out = raw;
  netStore32(out.data() + 4, deviceType);
  netStore32(out.data() + 8, productType);
  netStore32(out.data() + 12, protocolVersion);
  netStore32(out.data() + 16, deviceWord);
  netStore32(out.data() + 24, encryptType);
  std::memcpy(out.data() + 28, loginKey.data(), loginKey.size());
  out[44] = loginEncryptByte;
  out[45] = static_cast<std::uint8_t>(deviceNumber);
  out[46] = static_cast<std::uint8_t>(deviceNumber >> 8);
  out[47] = static_cast<std::uint8_t>(deviceNumber >> 16);
  out[52] = loginMode;
  return out;
}

NET_LOGIN_INFO NET_LOGIN_INFO::fromReply(const std::uint8_t* data) {
  NET_LOGIN_INFO info;
  info.byte32IsOne = data[32] == 1;
  info.byte25IsOne = data[25] == 1;
  info.word44 = netLoad32(data + 44);
  info.word48 = netLoad32(data + 48);
  info.byte35 = data[31] != 0 ? data[35] : 0;
  info.byte26 = data[26];
  info.byte27 = data[27];
  for (std::size_t i = 0; i < info.words4To20.size(); ++i) info.words4To20[i] = netLoad32(data + 4 + 4 * i);
  info.word0 = netLoad32(data);
  const std::uint32_t word40 = netLoad32(data + 40);
  info.word40Class = word40 == 1 ? 15 : word40 == 2 ? 14 : 12;
  for (std::size_t i = 0; i < info.bytes96To99.size(); ++i) info.bytes96To99[i] = data[96 + i];
  std::memcpy(info.deviceMac.data(), data + 52, info.deviceMac.size());
  info.word92 = netLoad32(data + 92);
  info.byte24Set = data[24] != 0;
  info.byte29Set = data[29] != 0;
  return info;
}

FRAME_HEADER FRAME_HEADER::decode(const std::uint8_t* bytes) {
  FRAME_HEADER h;
  h.kind = bytes[0];
  h.byte1 = bytes[1];
  h.byte2 = bytes[2];
  h.byte3 = bytes[3];
  h.word8 = netLoad32(bytes + 8);
  h.word12 = netLoad32(bytes + 12);
  h.timeMicroseconds =
      static_cast<std::uint64_t>(netLoad32(bytes + 16)) | static_cast<std::uint64_t>(netLoad32(bytes + 20)) << 32;
  h.word24 = netLoad32(bytes + 24);
  h.word28 = netLoad32(bytes + 28);
  h.dataLength = netLoad32(bytes + 32);
  return h;
}

void FRAME_HEADER::encode(std::uint8_t* out) const {
  std::memset(out, 0, kSize);
  out[0] = kind;
  out[1] = byte1;
  out[2] = byte2;
  out[3] = byte3;
  netStore32(out + 8, word8);
  netStore32(out + 12, word12);
  netStore32(out + 16, static_cast<std::uint32_t>(timeMicroseconds));
  netStore32(out + 20, static_cast<std::uint32_t>(timeMicroseconds >> 32));
  netStore32(out + 24, word24);
  netStore32(out + 28, word28);
  netStore32(out + 32, dataLength);
}
