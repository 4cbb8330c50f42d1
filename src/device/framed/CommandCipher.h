#pragma once

// The cipher of command data and media frames on links whose greeting turns encryption on:
// AES-128 in ECB mode, zero padding to whole blocks, the key given as hexadecimal text; and the
// CRC-32 that checks the plain text. No state; any thread.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zyr {

constexpr std::size_t kCommandCipherBlock = 16;
constexpr std::size_t kCommandCipherKeySize = 16;

// Result codes of the block operations.
enum CommandCipherResult : int {
  kCipherOk = 0,
  kDecryptBadLength = -1,  // decryption: the length is not whole blocks
  kEncryptBadLength = -2,  // encryption: the length is not whole blocks
  kDecryptBadKey = -2,     // decryption: the key is not 16 bytes
  kEncryptBadKey = -3,     // encryption: the key is not 16 bytes
  kCipherFailed = -4,      // OpenSSL could not run the cipher
};
// decryptAndCheck: the CRC-32 of the plain text differs from the expected one.
constexpr int kCrcMismatch = -2;

// Hexadecimal pairs (either case) to key bytes, up to the first other character; the rest are 0.
std::array<std::uint8_t, kCommandCipherKeySize> commandKeyFromText(std::string_view keyText);

// Length rounded up to whole blocks.
constexpr std::size_t commandPaddedLength(std::size_t length) {
  return (length + kCommandCipherBlock - 1) / kCommandCipherBlock * kCommandCipherBlock;
}

// Data padded with zero bytes to whole blocks, then enciphered or deciphered.
std::vector<std::uint8_t> encryptCommandData(const std::uint8_t* data, std::size_t length, std::string_view keyText);
std::vector<std::uint8_t> decryptCommandData(const std::uint8_t* data, std::size_t length, std::string_view keyText);
// In place, for data that is already whole blocks (a media frame's first 128 bytes); false
// (data unchanged) otherwise.
bool encryptCommandDataInPlace(std::uint8_t* data, std::size_t length, std::string_view keyText);
bool decryptCommandDataInPlace(std::uint8_t* data, std::size_t length, std::string_view keyText);

// Whole blocks of in to out (which may be in itself). A code of CommandCipherResult.
int encryptBlocks(const std::uint8_t* in, std::size_t length, const std::uint8_t* key, std::size_t keyLength,
                  std::uint8_t* out);
int decryptBlocks(const std::uint8_t* in, std::size_t length, const std::uint8_t* key, std::size_t keyLength,
                  std::uint8_t* out);

// Deciphers (padding as decryptCommandData) and compares the CRC-32 of the whole result, initial
// value 0, with expectedCrc: 0 when equal, kCrcMismatch otherwise. out holds the plain text either way.
int decryptAndCheck(const std::uint8_t* data, std::size_t length, std::uint32_t expectedCrc, std::string_view keyText,
                    std::vector<std::uint8_t>& out);

// Standard CRC-32 (reflected polynomial 0xEDB88320); crc32(crc32(0, a), b) is the CRC of a then b.
std::uint32_t crc32(std::uint32_t initial, const std::uint8_t* data, std::size_t length);

}  // namespace zyr
