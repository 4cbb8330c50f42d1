#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "SimDevice.h"

// The device's view of the framed protocol's bytes, written apart from the program's own code
// (OpenSSL for the ciphers and digests), so that tests can check the program against it.
// Every message is a link header ("1111" and a little-endian length) and a payload that starts
// with a 16-byte command header (id, status, reserved, data length).
namespace SimFramedCodec {

constexpr std::size_t kGreetingSize = 64;
constexpr std::size_t kCommandHeaderSize = 16;
constexpr std::size_t kLoginSize = 116;
constexpr std::size_t kDvrLoginSize = 120;
constexpr std::size_t kLoginReplySize = 100;
constexpr std::size_t kFrameHeaderSize = 40;
constexpr std::size_t kEncryptedHead = 128;

void put32(std::string& out, std::size_t offset, std::uint32_t value);
std::uint32_t get32(const std::string& in, std::size_t offset);
std::string word(std::uint32_t value);

// A command header and its data.
std::string message(std::uint32_t id, const std::string& data, std::uint32_t status = 0);
// The message on the wire.
std::string linkFrame(const std::string& payload);
std::string heartbeat();
// The payload in chunks of chunkSize bytes (index from 1), in reassembly slot 0.
std::string chunked(const std::string& payload, std::size_t chunkSize, std::uint32_t messageId);

std::string greeting(const SimDeviceConfig& config);

// AES-128-ECB under the link key (the device number as 16 decimal digits read as hexadecimal
// pairs: 8 key bytes and 8 zero bytes); the data is padded with zeros to whole blocks.
std::string linkKey(std::uint32_t deviceNumber);
std::string aes(bool encrypt, const std::string& data, std::uint32_t deviceNumber);
std::string md5HexUpper(const std::string& data);
std::string sha1(const std::string& data);
// The cycling-key XOR of the login cipher 0x10000.
std::string xorKey(const std::string& data, const std::string& key);
std::string loginKeyBytes(const SimDeviceConfig& config);

// The login data a client sends for these credentials (both forms of device), with the given
// local MAC (6 bytes) and connection id: the reference the tests hold the program against.
std::string encodeLogin(const SimDeviceConfig& config, const std::string& user, const std::string& password,
                        const std::string& mac, bool upgrade, std::uint32_t connectionId);
std::string encodeDvrLogin(const SimDeviceConfig& config, const std::string& user, const std::string& password,
                           const std::string& mac);

struct Login {
  std::string user;      // recovered from the request
  std::string password;  // recovered (empty in the digest modes)
  std::string digest;    // the 20 bytes of the digest modes
  std::uint32_t connectionId = 0;
  std::string mac;  // 6 bytes
  bool upgrade = false;
};
Login decodeLogin(const SimDeviceConfig& config, const std::string& data);
// Whether the request proves these credentials.
bool loginMatches(const SimDeviceConfig& config, const Login& login, const std::string& user,
                  const std::string& password);

// The data of a successful login reply; every field the client reads has a value of its own.
// Word 0 is the software version (the configured one, or the given text), one byte per part.
std::string loginReply(const SimDeviceConfig& config);
std::string loginReply(const SimDeviceConfig& config, const std::string& softwareVersion);
// "5.2.0.1" -> 0x05020001: up to four parts, each cut to a byte.
std::uint32_t versionWord(const std::string& version);

// The bytes of media frame seq of the given size, as the camera encodes them.
std::string framePattern(std::uint32_t seq, std::size_t size);
// A media frame message's data: header and frame, the head enciphered when encrypt is set.
std::string mediaFrame(std::uint8_t kind, std::uint8_t byte3, std::uint32_t seq, std::size_t size, bool encrypt,
                       std::uint32_t deviceNumber);
// The same around the given frame bytes, with the decode type (1: H.264) and picture size.
std::string mediaFrameOf(std::uint8_t kind, std::uint8_t byte3, std::uint32_t seq, std::string frame, bool encrypt,
                         std::uint32_t deviceNumber, std::uint8_t decodeType, std::uint32_t width,
                         std::uint32_t height);

}  // namespace SimFramedCodec
