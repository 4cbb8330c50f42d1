// The integrated user's password form against the openssl command-line tool.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "TestSupport.h"
#include "device/manager/PasswordCipher.h"

namespace {

std::string hexOf(const std::string& bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  for (const char c : bytes) {
    out += kDigits[static_cast<unsigned char>(c) >> 4];
    out += kDigits[static_cast<unsigned char>(c) & 0x0F];
  }
  return out;
}

std::string bytesOfHex(const std::string& hex) {
  std::string out;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
    out += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
  return out;
}

struct CipherRow {
  const char* name;
  std::string key;
  std::string plain;
  std::size_t hexLength;
};

class PasswordCipherTest : public ::testing::TestWithParam<CipherRow> {
 protected:
  void SetUp() override { ASSERT_TRUE(dir_.isValid()); }

  // openssl enc over the given bytes with the key as the tool takes it (hexadecimal), no padding.
  std::string openssl(bool encrypt, const std::string& keyBytes, const std::string& data) {
    const std::string in = dir_.path().toStdString() + "/in";
    const std::string out = dir_.path().toStdString() + "/out";
    testsupport::writeFile(in, data);
    std::vector<std::string> argv = {
        "openssl", "enc", encrypt ? "-e" : "-d", "-aes-128-ecb", "-nopad", "-K", hexOf(keyBytes), "-in", in,
        "-out",    out};
    std::string why;
    EXPECT_EQ(testsupport::runProgram(argv, &why), 0) << why;
    return testsupport::readFile(out);
  }

  QTemporaryDir dir_;
};

TEST_P(PasswordCipherTest, MatchesTheOpensslTool) {
  const CipherRow& row = GetParam();
  std::string hex = "stale";
  ASSERT_TRUE(encryptPassword(row.key, row.plain, hex));
  EXPECT_EQ(hex.size(), row.hexLength);
  if (row.plain.empty()) return;
  // The key is the text filled with "0" characters or cut to 16; the plain text is zero-filled.
  std::string key = row.key.substr(0, 16);
  key.resize(16, '0');
  std::string padded = row.plain;
  padded.resize((row.plain.size() + 15) / 16 * 16, '\0');
  EXPECT_EQ(hex, hexOf(openssl(true, key, padded)));
  EXPECT_EQ(openssl(false, key, bytesOfHex(hex)), padded);
  EXPECT_EQ(hex.find_first_not_of("0123456789abcdef"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Rows, PasswordCipherTest,
                         ::testing::Values(CipherRow{"short_key_and_text", "admin", "Onvif-Pw-3", 32},
                                           CipherRow{"empty_key", "", "x", 32},
                                           CipherRow{"key_cut_to_sixteen", "a-user-name-longer-than-sixteen", "pw", 32},
                                           CipherRow{"one_whole_block_no_extra", "onvif", "0123456789abcdef", 32},
                                           CipherRow{"seventeen_bytes_two_blocks", "onvif", "0123456789abcdefg", 64},
                                           CipherRow{"utf8_text", "onvif", "p\xC3\xA4ss\xE5\xAF\x86", 32},
                                           CipherRow{"empty_text_empty_result", "onvif", "", 0}),
                         [](const ::testing::TestParamInfo<CipherRow>& row) { return std::string(row.param.name); });

}  // namespace
