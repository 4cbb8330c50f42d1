#pragma once

// The records, command ids and result codes of the maker's framed device protocol, which runs
// over one SWL_TCPLink per device. Every message is a CMD_HEADER and its data. Wire fields are
// little-endian whatever the host is; the records below are decoded copies, never overlays of
// received bytes.

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

class CNetDevice;

// Result codes of the protocol's operations.
enum NetResult : int {
  kNetOk = 0,
  kNetLoginRefused = 2,   // the device refused the login without a reason
  kNetInProgress = 3,     // upgrade progress: nothing new to report yet
  kNetLinkFailure = 4,    // send failure, link lost, no or bad reply
  kNetUpgradeFailed = 8,  // upgrade progress: the device reports 0
  kNetNotSupported = 11,  // the operation has no implementation in this device class
  kNetTalkRefused = 12,
  kNetVersionTooOld = 13,
  kNetVersionTooNew = 14,
  kNetFailed = 15,             // connect or greeting failure, refused request, failed wait
  kNetUnsupportedCipher = 16,  // the greeting names a login cipher that is not registered
  kNetTimeout = 18,            // no reply before the deadline
  kNetNoMemory = 0xFFFF,
};

// Command ids. Requests are small numbers; the device's replies and events carry 0x01000000
// plus a number; recorder (DVR) links use their own reply ids.
enum NetCommand : std::uint32_t {
  CMD_REQUEST_LOGIN = 0x101,
  CMD_REQUEST_STREAM_START = 0x201,
  CMD_REQUEST_STREAM_STOP = 0x202,
  CMD_REQUEST_STREAM_INDEX = 0x203,
  CMD_REQUEST_205 = 0x205,
  CMD_REQUEST_DEVICE_RECORD = 0x206,
  CMD_REQUEST_CHANNEL_DATA = 0x208,
  CMD_REQUEST_QR_CODE = 0x212,
  CMD_REQUEST_ACTIVE_DEVICE = 0x213,
  CMD_REQUEST_PICTURE_SET = 0x301,
  CMD_REQUEST_PICTURE_QUERY = 0x302,
  CMD_REQUEST_PICTURE_WORDS = 0x303,
  CMD_REQUEST_PICTURE_PAIR = 0x305,
  CMD_REQUEST_VALUE_30D = 0x30D,
  CMD_REQUEST_30F = 0x30F,
  CMD_REQUEST_DATA_401 = 0x401,
  CMD_REQUEST_DEVICE_DATA = 0x405,
  CMD_REQUEST_CLOSE_DATA = 0x406,
  CMD_REQUEST_READ_CONFIG = 0x407,
  CMD_REQUEST_WRITE_CONFIG = 0x408,
  CMD_REQUEST_RECORD_40E = 0x40E,
  CMD_REQUEST_API = 0x411,
  CMD_REQUEST_UPGRADE_RESET = 0x504,
  CMD_REQUEST_UPGRADE_CHECK = 0x505,
  CMD_REQUEST_602 = 0x602,
  CMD_REQUEST_TALK_START = 0x701,
  CMD_REQUEST_TALK_DATA = 0x702,
  CMD_REQUEST_TALK_STOP = 0x703,
  CMD_REQUEST_UPGRADE_DATA_801 = 0x801,
  CMD_REQUEST_UPGRADE_DATA_802 = 0x802,
  CMD_REQUEST_UPGRADE_DATA_805 = 0x805,
  CMD_REQUEST_UPDATE_START = 0xA01,
  CMD_REQUEST_UPGRADE_DATA = 0xA02,
  CMD_REQUEST_UPGRADE_DATA_A04 = 0xA04,
  CMD_REQUEST_DVR_UPGRADE_QUERY = 0xA05,
  CMD_REQUEST_UPDATE_MODE = 0xA06,
  CMD_REQUEST_STREAM_SWITCH_ON = 0xB01,
  CMD_REQUEST_STREAM_SWITCH_OFF = 0xB02,
  CMD_REQUEST_D01 = 0xD01,
  CMD_REQUEST_D03 = 0xD03,
  CMD_REQUEST_D04 = 0xD04,

  CMD_REPLY_LOGIN_SUCCESS = 0x1000101,
  CMD_REPLY_LOGIN_FAIL = 0x1000102,
  CMD_REPLY_DATA_103 = 0x1000103,
  CMD_REPLY_DEVICE_RECORD = 0x1000201,
  CMD_REPLY_VALUE_20A = 0x100020A,
  CMD_REPLY_20F = 0x100020F,
  CMD_REPLY_ACTIVE_DEVICE = 0x1000211,
  CMD_REPLY_214 = 0x1000214,
  CMD_REPLY_PICTURE = 0x1000301,
  CMD_REPLY_VALUE_302 = 0x1000302,
  CMD_REPLY_DATA_401 = 0x1000401,
  CMD_REPLY_DATA_REFUSED = 0x1000402,
  CMD_REPLY_DATA_405 = 0x1000405,
  CMD_REPLY_EVENT_DATA_406 = 0x1000406,
  CMD_REPLY_API = 0x100040F,
  CMD_REPLY_UPGRADE_RESET = 0x1000504,
  CMD_REPLY_UPGRADE_RESET_505 = 0x1000505,
  CMD_REPLY_UPGRADE_PERCENT_506 = 0x1000506,
  CMD_REPLY_UPGRADE_CHECK_OK = 0x1000507,
  CMD_REPLY_UPGRADE_CHECK_REFUSED = 0x1000508,
  CMD_REPLY_TALK_OK = 0x1000701,
  CMD_REPLY_TALK_REFUSED = 0x1000702,
  CMD_REPLY_UPGRADE_FAILED_801 = 0x1000801,
  CMD_REPLY_UPGRADE_PERCENT_802 = 0x1000802,
  CMD_REPLY_EVENT_DATA_A01 = 0x1000A01,
  CMD_REPLY_EVENT_DATA_A02 = 0x1000A02,
  CMD_REPLY_UPGRADE_FAILED = 0x1000A03,
  CMD_REPLY_UPGRADE_PERCENT = 0x1000A04,
  CMD_REPLY_UPDATE_MODE = 0x1000A06,
  CMD_REPLY_ALARM_B01 = 0x1000B01,
  CMD_REPLY_ALARM_B02 = 0x1000B02,
  CMD_REPLY_STREAM_DATA = 0x1000C01,
  CMD_REPLY_DATA_C03 = 0x1000C03,

  CMD_REPLY_DVR_LOGIN_SUCCESS = 0x10001,
  CMD_REPLY_DVR_LOGIN_FAIL = 0x10002,
  CMD_REPLY_DVR_UPGRADE_START = 0xA0001,
  CMD_REPLY_DVR_UPGRADE_START_FAIL = 0xA0002,
  CMD_REPLY_DVR_UPGRADE_DATA = 0xA0003,
  CMD_REPLY_DVR_UPGRADE_PERCENT = 0xA0004,
};

// Little-endian access to wire bytes.
inline std::uint32_t netLoad32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}
inline void netStore32(std::uint8_t* p, std::uint32_t value) {
  p[0] = static_cast<std::uint8_t>(value);
  p[1] = static_cast<std::uint8_t>(value >> 8);
  p[2] = static_cast<std::uint8_t>(value >> 16);
  p[3] = static_cast<std::uint8_t>(value >> 24);
}

// The device's greeting, 64 bytes, sent right after the connect.
struct DEVICE_HELLO {
  static constexpr std::size_t kSize = 64;
  static constexpr std::uint32_t kProtocolVersion = 3;  // the only version the login speaks

  std::uint32_t deviceType = 0;            // offset 4
  std::uint32_t productType = 0;           // offset 8
  std::uint32_t protocolVersion = 0;       // offset 12
  std::uint32_t deviceWord = 0;            // offset 16
  std::uint32_t encryptType = 0;           // offset 24: 0 none, else a cipher type of the registry
  std::array<std::uint8_t, 4> loginKey{};  // offset 28: the key of that cipher
  std::uint8_t loginEncryptByte = 0;       // offset 44, diagnostics only
  std::uint32_t deviceNumber = 0;          // offsets 45-47, lowest byte first
  std::uint8_t loginMode = 0;              // offset 52: 0 none, 1 digest, 2 digest and scrambled user name
  std::array<std::uint8_t, kSize> raw{};

  static DEVICE_HELLO decode(const std::uint8_t* bytes);
  // The raw bytes with the decoded fields written back.
  std::array<std::uint8_t, kSize> encode() const;
};

enum NetLoginMode : std::uint8_t { kLoginPlain = 0, kLoginDigest = 1, kLoginDigestScrambled = 2 };

// In front of the data of every message.
struct CMD_HEADER {
  static constexpr std::size_t kSize = 16;

  std::uint32_t command = 0;
  std::uint32_t status = 0;  // 0 when sent; a reply may carry one
  std::uint32_t reserved = 0;
  std::uint32_t dataLength = 0;

  static CMD_HEADER decode(const std::uint8_t* bytes) {
    return CMD_HEADER{netLoad32(bytes), netLoad32(bytes + 4), netLoad32(bytes + 8), netLoad32(bytes + 12)};
  }
  void encode(std::uint8_t* out) const {
    netStore32(out, command);
    netStore32(out + 4, status);
    netStore32(out + 8, reserved);
    netStore32(out + 12, dataLength);
  }
};

// Data of command 0x101 for cameras.
struct LOGIN_REQUEST {
  static constexpr std::size_t kSize = 116;
  static constexpr std::size_t kUserOffset = 4;
  static constexpr std::size_t kPasswordOffset = 36;
  static constexpr std::size_t kFieldSize = 32;
  static constexpr std::size_t kConnectionIdOffset = 68;
  static constexpr std::size_t kMacOffset = 104;
  static constexpr std::size_t kFlagsOffset = 111;
  static constexpr std::uint8_t kFlagUpgrade = 0x01;
};

// Data of command 0x101 for recorders.
struct DVR_LOGIN_REQUEST {
  static constexpr std::size_t kSize = 120;
  static constexpr std::size_t kUserOffset = 8;
  static constexpr std::size_t kPasswordOffset = 44;
  static constexpr std::size_t kFieldSize = 36;
  static constexpr std::size_t kMacOffset = 108;
};

// What a successful camera login reply tells, in the order callers read it. The meaning of most
// fields is the device's; they are passed on unchanged. Names give the reply offset they come from.
struct NET_LOGIN_INFO {
  static constexpr std::size_t kReplyMinSize = 100;  // the last field read ends at offset 100

  std::uint32_t reserved0 = 0;
  std::uint8_t reservedByte = 0;
  bool byte32IsOne = false;
  bool byte25IsOne = false;
  std::uint32_t word44 = 0;
  std::uint32_t word48 = 0;
  std::uint32_t one = 1;
  std::uint32_t byte35 = 0;  // when reply byte 31 is non-zero, else 0
  std::int32_t minusOne9 = -1;
  std::uint32_t byte26 = 0;
  std::uint32_t byte27 = 0;
  std::int32_t minusOne12 = -1;
  std::array<std::uint32_t, 5> words4To20{};
  std::uint32_t word0 = 0;
  std::uint32_t word40Class = 12;  // 15 when reply word 40 is 1, 14 when it is 2, else 12
  std::array<std::uint32_t, 4> zeros16{};
  std::array<std::uint32_t, 4> bytes96To99{};
  std::array<std::uint32_t, 3> zeros18{};
  std::array<std::uint8_t, 6> deviceMac{};
  std::uint32_t fifteen = 15;
  std::uint32_t word92 = 0;
  bool byte24Set = false;
  bool byte29Set = false;
  std::vector<std::uint32_t> extra;  // left empty by the login

  // The device's software version: one byte per part, the major number highest.
  std::uint32_t softwareVersion() const { return word0; }

  // Fills the record from the data of a CMD_REPLY_LOGIN_SUCCESS of at least kReplyMinSize bytes.
  static NET_LOGIN_INFO fromReply(const std::uint8_t* data);
};

// At the start of a media frame's data (message 0x1000C01) and of talk data (command 0x702).
struct FRAME_HEADER {
  static constexpr std::size_t kSize = 40;
  static constexpr std::uint8_t kVideo = 0;
  static constexpr std::uint8_t kAudio = 1;

  std::uint8_t kind = 0;
  std::uint8_t byte1 = 0;
  std::uint8_t byte2 = 0;
  std::uint8_t byte3 = 0;  // video: non-zero marks an encrypted head (and a key frame)
  std::uint32_t word8 = 0;
  std::uint32_t word12 = 0;
  std::uint64_t timeMicroseconds = 0;
  std::uint32_t word24 = 0;
  std::uint32_t word28 = 0;
  std::uint32_t dataLength = 0;

  static FRAME_HEADER decode(const std::uint8_t* bytes);
  void encode(std::uint8_t* out) const;
};

// One media frame as the device callback (kind 0) and the frame sink get it; valid only during
// the call.
struct FRAME_INFO {
  std::uint32_t channel = 0;
  std::uint32_t mediaKind = 0;  // 0 video, 1 audio
  std::uint32_t keyFrame = 0;   // video: frame byte 3; audio: 1
  std::uint32_t reserved = 0;
  std::uint32_t timeSeconds = 0;
  std::uint32_t dataLength = 0;
  std::uint64_t timeMicroseconds = 0;
  std::uint32_t word24 = 0;
  std::uint32_t word28 = 0;
  std::uint32_t frameByte2 = 0;
  std::uint32_t decodeType = 0;  // frame byte 1
  std::uint32_t width = 0;       // video: frame word 8; audio: the login reply's audio word
  std::uint32_t height = 0;      // video: frame word 12; audio: 0
  const std::uint8_t* data = nullptr;
  std::uint32_t reserved2 = 0;
};

// Data of command 0x213.
struct ACTIVE_DEVICE_PARAM {
  static constexpr std::size_t kSize = 68;
  static constexpr std::size_t kMaxData = 64;
};

// Data of command 0x411: the API name in a zero-filled field, then the request body.
struct API_REQUEST {
  static constexpr std::size_t kNameSize = 64;
};

// Kinds of the device callback.
enum NetCallbackKind : int {
  kNetEventFrame = 0,     // data: FRAME_INFO, length -1
  kNetEventLinkLost = 1,  // no data, length -1
  kNetEventAlarm = 2,     // data: 12-byte alarm record
  kNetEventData103 = 4,   // data of reply 0x1000103
  kNetEventDataC03 = 5,   // data of message 0x1000C03
};

// The device callback: (user value, device, kind, length, data); the result is ignored. Called on
// the link's receive or heartbeat thread, or on a requesting thread while it reads a link that
// has no receive thread. data is valid only during the call.
using NetDeviceCallback = int (*)(void* user, CNetDevice* device, int kind, int length, const void* data);
