/*
 * Checks the command cipher against known AES-128 and CRC-32 results, against its own inverse
 * functions and against the openssl command-line tool. Key text becomes 16 key bytes, data is
 * filled with zeros to whole 16-byte blocks, and each block is enciphered independently (ECB). The
 * checksum is taken over the plain text, so it can be compared only after deciphering. The tests
 * share just the small helpers at the top and can run in any order.
 */
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "core/text/StringUtil.h"
#include "device/framed/CommandCipher.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes fromHex(const std::string& text) {
  Bytes bytes;
  // The bound i + 1 leaves out an odd last digit.
  for (std::size_t i = 0; i + 1 < text.size(); i += 2) bytes.push_back(std::stoi(text.substr(i, 2), nullptr, 16));
  return bytes;
}

// Since 73 is odd, the values (11, 84, 157, 230, 47 and so on) repeat only after 256 bytes. No two
// blocks of a buffer used here are equal, so a swapped or repeated block shows.
Bytes patterned(std::size_t length) {
  Bytes bytes(length);
  for (std::size_t i = 0; i < length; ++i) bytes[i] = static_cast<std::uint8_t>(i * 73 + 11);
  return bytes;
}

std::string text(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

TEST(CommandCipherTest, BlocksMatchFips197AndWorkInPlace) {
  const Bytes key = fromHex("000102030405060708090a0b0c0d0e0f");
  const Bytes plain = fromHex("00112233445566778899aabbccddeeff");
  Bytes cipher(16);
  ASSERT_EQ(zyr::encryptBlocks(plain.data(), 16, key.data(), 16, cipher.data()), zyr::kCipherOk);
  EXPECT_EQ(cipher, fromHex("69c4e0d86a7b0430d8cdb78070b4c55a"));
  Bytes buffer = cipher;
  // Input and output are the same buffer, which must not disturb the result.
  ASSERT_EQ(zyr::decryptBlocks(buffer.data(), 16, key.data(), 16, buffer.data()), zyr::kCipherOk);
  EXPECT_EQ(buffer, plain);

  // The codes depend on the direction: a bad data length is -2 when enciphering and -1 when
  // deciphering, a bad key length -3 and -2. A bare -2 therefore says nothing without knowing
  // which call returned it.
  EXPECT_EQ(zyr::encryptBlocks(plain.data(), 15, key.data(), 16, cipher.data()), -2);
  EXPECT_EQ(zyr::encryptBlocks(plain.data(), 16, key.data(), 15, cipher.data()), -3);
  EXPECT_EQ(zyr::decryptBlocks(plain.data(), 15, key.data(), 16, cipher.data()), -1);
  EXPECT_EQ(zyr::decryptBlocks(plain.data(), 16, key.data(), 15, cipher.data()), -2);
}

TEST(CommandCipherTest, KeyTextIsReadAsHexadecimalPairs) {
  using Key = std::array<std::uint8_t, 16>;
  // Key{0xAB} sets the first byte and leaves the other 15 at zero, so these comparisons also check
  // the filling.
  EXPECT_EQ(zyr::commandKeyFromText("ab"), (Key{0xAB}));
  EXPECT_EQ(zyr::commandKeyFromText("ABcd"), (Key{0xAB, 0xCD}));
  EXPECT_EQ(zyr::commandKeyFromText("abc"), (Key{0xAB}));  // an odd last digit is dropped
  // The pair g4 ends the reading: 0x12 stays, and the valid 56 after it does not count.
  EXPECT_EQ(zyr::commandKeyFromText("12g456"), (Key{0x12}));
  EXPECT_EQ(zyr::commandKeyFromText(""), Key{});
  // The link key: 16 decimal digits give 8 key bytes and 8 zero bytes.
  EXPECT_EQ(zyr::commandKeyFromText("0000000012345678"), (Key{0, 0, 0, 0, 0x12, 0x34, 0x56, 0x78}));
  // The 40 digits would make 20 bytes, four more than a key holds.
  Key allOnes;
  allOnes.fill(0xFF);
  EXPECT_EQ(zyr::commandKeyFromText(std::string(40, 'f')), allOnes);  // at most 16 bytes
}

TEST(CommandCipherTest, PadsWithZerosToWholeBlocks) {
  const std::string key = "0000000012345678";
  const Bytes plain = patterned(100);
  const Bytes cipher = zyr::encryptCommandData(plain.data(), plain.size(), key);
  // 100 bytes round up to 7 blocks of 16. The original length is not stored, so deciphering
  // returns the 12 zeros as well and a caller has to know where the data ends.
  ASSERT_EQ(cipher.size(), 112u);
  const Bytes back = zyr::decryptCommandData(cipher.data(), cipher.size(), key);
  ASSERT_EQ(back.size(), 112u);
  EXPECT_EQ(Bytes(back.begin(), back.begin() + 100), plain);
  EXPECT_EQ(Bytes(back.begin() + 100, back.end()), Bytes(12, 0));

  // Whole blocks need no copy: a media frame's first 128 bytes are deciphered where they lie.
  Bytes frame = patterned(128);
  const Bytes copy = zyr::encryptCommandData(frame.data(), frame.size(), key);
  ASSERT_TRUE(zyr::encryptCommandDataInPlace(frame.data(), frame.size(), key));
  EXPECT_EQ(frame, copy);
  ASSERT_TRUE(zyr::decryptCommandDataInPlace(frame.data(), frame.size(), key));
  EXPECT_EQ(frame, patterned(128));
  // 100 is not a multiple of 16; the call must refuse before it changes a byte, as the next
  // comparison shows.
  EXPECT_FALSE(zyr::decryptCommandDataInPlace(frame.data(), 100, key));
  EXPECT_EQ(frame, patterned(128));
  // Empty input stays empty; no block of padding is added.
  EXPECT_TRUE(zyr::encryptCommandData(nullptr, 0, key).empty());
}

TEST(CommandCipherTest, InteroperatesWithTheOpensslTool) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const std::string in = dir.filePath("in").toStdString(), out = dir.filePath("out").toStdString();
  const std::string keyText = "0000000087654321";
  // The tool gets the key in full: the 8 bytes read from keyText followed by 8 zero bytes.
  const std::string keyHex = "00000000876543210000000000000000";
  const Bytes plain = patterned(100);
  Bytes padded = plain;
  padded.resize(112, 0);

  // Ours to the tool.
  const Bytes cipher = zyr::encryptCommandData(plain.data(), plain.size(), keyText);
  testsupport::writeFile(in, text(cipher));
  std::string log;
  // Without -nopad the tool would look for its own padding scheme at the end and reject the zeros.
  ASSERT_EQ(testsupport::runProgram(
                {"openssl", "enc", "-d", "-aes-128-ecb", "-nopad", "-K", keyHex, "-in", in, "-out", out}, &log),
            0)
      << log;
  EXPECT_EQ(testsupport::readFile(out), text(padded));

  // The tool to ours.
  testsupport::writeFile(in, text(padded));
  // Here -nopad stops the tool from adding a block of its own, so 112 bytes give 112. ECB uses no
  // initial vector, so the same key and text must give exactly our cipher bytes.
  ASSERT_EQ(
      testsupport::runProgram({"openssl", "enc", "-aes-128-ecb", "-nopad", "-K", keyHex, "-in", in, "-out", out}, &log),
      0)
      << log;
  EXPECT_EQ(testsupport::readFile(out), text(cipher));
  const std::string toolCipher = testsupport::readFile(out);
  const Bytes back =
      zyr::decryptCommandData(reinterpret_cast<const std::uint8_t*>(toolCipher.data()), toolCipher.size(), keyText);
  EXPECT_EQ(back, padded);
}

TEST(CommandCipherTest, Crc32IsTheStandardOneAndChains) {
  const std::string abc = "abc", digits = "123456789";
  EXPECT_EQ(zyr::crc32(0, reinterpret_cast<const std::uint8_t*>(abc.data()), abc.size()), 0x352441C2u);
  const auto* d = reinterpret_cast<const std::uint8_t*>(digits.data());
  // 0xCBF43926 is the well-known check value of CRC-32 for these nine digits.
  EXPECT_EQ(zyr::crc32(0, d, 9), 0xCBF43926u);
  // The result for the first 4 bytes is the start value for the other 5, and equals one pass over
  // all 9. A chain begins with 0, which empty input returns unchanged.
  EXPECT_EQ(zyr::crc32(zyr::crc32(0, d, 4), d + 4, 5), 0xCBF43926u);
  EXPECT_EQ(zyr::crc32(0, nullptr, 0), 0u);
}

TEST(CommandCipherTest, DecryptAndCheckComparesTheCrcOfThePlainText) {
  const std::string key = "0000000000000042";
  // 32 bytes are two whole blocks, so no padding enters the deciphered text and its checksum
  // equals that of plain.
  const Bytes plain = patterned(32);
  const std::uint32_t crc = zyr::crc32(0, plain.data(), plain.size());
  const Bytes cipher = zyr::encryptCommandData(plain.data(), plain.size(), key);
  Bytes out;
  EXPECT_EQ(zyr::decryptAndCheck(cipher.data(), cipher.size(), crc, key, out), 0);
  EXPECT_EQ(out, plain);
  EXPECT_EQ(zyr::decryptAndCheck(cipher.data(), cipher.size(), crc ^ 1, key, out), zyr::kCrcMismatch);
  // A key one digit off still deciphers, but to other bytes; only the checksum reveals it.
  EXPECT_EQ(zyr::decryptAndCheck(cipher.data(), cipher.size(), crc, "0000000000000043", out), zyr::kCrcMismatch);
}

TEST(CommandCipherTest, HexTextIsUpperCase) {
  const Bytes bytes = {0x00, 0xAB, 0x7F};
  EXPECT_EQ(zyr::toHex(bytes.data(), bytes.size(), true), "00AB7F");
  // A null pointer gives empty text even when the length is not 0.
  EXPECT_EQ(zyr::toHex(nullptr, 3, true), "");
}

}  // namespace
