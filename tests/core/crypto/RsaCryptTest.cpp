#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <memory>
#include <string>

#include "TestSupport.h"
#include "core/crypto/RsaCrypt.h"
#include "core/text/Base64.h"

namespace {

using testsupport::readFile;
using testsupport::runProgram;
using testsupport::writeFile;

std::string patterned(std::size_t length) {
  std::string text(length, '\0');
  for (std::size_t i = 0; i < length; ++i) text[i] = static_cast<char>((i * 131 + 7) & 0xFF);
  return text;
}

// Keys made by the openssl command-line tool, so that both sides of every exchange are checked
// against an implementation other than ours.
class RsaCryptTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = std::make_unique<QTemporaryDir>();
    ASSERT_TRUE(dir_->isValid());
    for (const int bits : {1024, 2048}) {
      const std::string priv = path("priv" + std::to_string(bits) + ".pem");
      ASSERT_EQ(openssl({"genpkey", "-algorithm", "RSA", "-pkeyopt", "rsa_keygen_bits:" + std::to_string(bits), "-out",
                         priv}),
                0);
      ASSERT_EQ(openssl({"pkey", "-in", priv, "-pubout", "-out", path("pub" + std::to_string(bits) + ".pem")}), 0);
    }
    ASSERT_EQ(openssl({"rsa", "-in", path("priv1024.pem"), "-traditional", "-out", path("trad1024.pem")}), 0);
    ASSERT_EQ(openssl({"pkey", "-in", path("priv1024.pem"), "-aes128", "-passout", "pass:secret", "-out",
                       path("encrypted1024.pem")}),
              0);
    std::string modulus;
    ASSERT_EQ(runProgram({"openssl", "rsa", "-in", path("priv1024.pem"), "-noout", "-modulus"}, &modulus), 0);
    ASSERT_EQ(modulus.rfind("Modulus=", 0), 0u) << modulus;
    modulus_ = modulus.substr(8, modulus.find_first_of("\r\n") - 8);
  }
  static void TearDownTestSuite() { dir_.reset(); }

  static int openssl(std::vector<std::string> args, std::string* output = nullptr) {
    args.insert(args.begin(), "openssl");
    std::string text;
    const int code = runProgram(args, &text);
    if (output) *output = text;
    if (code != 0) ADD_FAILURE() << "openssl failed: " << text;
    return code;
  }
  static std::string path(const std::string& name) {
    return dir_->filePath(QString::fromStdString(name)).toStdString();
  }
  static std::string key(const std::string& name) { return readFile(path(name)); }

  // The CLI's PKCS#1 v1.5 operations on one block.
  static std::string cli(const std::vector<std::string>& op, const std::string& input) {
    writeFile(path("cli.in"), input);
    std::vector<std::string> args = {"pkeyutl"};
    args.insert(args.end(), op.begin(), op.end());
    args.insert(args.end(), {"-pkeyopt", "rsa_padding_mode:pkcs1", "-in", path("cli.in"), "-out", path("cli.out")});
    if (openssl(args) != 0) return {};
    return readFile(path("cli.out"));
  }

  static std::unique_ptr<QTemporaryDir> dir_;
  static std::string modulus_;
};

std::unique_ptr<QTemporaryDir> RsaCryptTest::dir_;
std::string RsaCryptTest::modulus_;

TEST_F(RsaCryptTest, EncryptsInBlocksThatTheOpensslToolDecrypts) {
  struct Row {
    std::size_t plain;
    std::size_t cipher;
  };
  // A 1024-bit key has 128-byte blocks holding 116 plain bytes each.
  for (const Row row : {Row{0, 128}, Row{5, 128}, Row{116, 128}, Row{117, 256}, Row{200, 256}, Row{348, 384}}) {
    SCOPED_TRACE(row.plain);
    const std::string plain = patterned(row.plain);
    std::string cipher;
    ASSERT_TRUE(zyr::rsaPublicEncrypt(key("pub1024.pem"), plain, cipher));
    ASSERT_EQ(cipher.size(), row.cipher);
    std::string recovered;
    for (std::size_t at = 0; at < cipher.size(); at += 128)
      recovered += cli({"-decrypt", "-inkey", path("priv1024.pem")}, cipher.substr(at, 128));
    EXPECT_EQ(recovered, plain);
  }
}

TEST_F(RsaCryptTest, DecryptsBlocksThatTheOpensslToolEncrypted) {
  const std::string plain = patterned(300);
  std::string cipher;
  for (std::size_t at = 0; at < plain.size(); at += 116)
    cipher += cli({"-encrypt", "-pubin", "-inkey", path("pub1024.pem")}, plain.substr(at, 116));
  ASSERT_EQ(cipher.size(), 384u);
  for (const char* keyFile : {"priv1024.pem", "trad1024.pem"}) {
    SCOPED_TRACE(keyFile);
    std::string out;
    ASSERT_TRUE(zyr::rsaPrivateDecrypt(key(keyFile), cipher, out));
    EXPECT_EQ(out, plain);
  }
}

TEST_F(RsaCryptTest, PrivateDecryptionRefusesInputThatIsNotWholeBlocks) {
  std::string cipher;
  ASSERT_TRUE(zyr::rsaPublicEncrypt(key("pub1024.pem"), patterned(200), cipher));
  ASSERT_EQ(cipher.size(), 256u);
  const std::string priv = key("priv1024.pem");
  struct Row {
    std::string input;
    int code;
  };
  std::string corrupted = cipher;
  corrupted[140] = static_cast<char>(corrupted[140] ^ 0x55);
  const std::vector<Row> rows = {
      {cipher.substr(0, 7), zyr::kRsaBadInput},
      {cipher.substr(0, 100), zyr::kRsaBlockFailed},
      {cipher.substr(0, 200), zyr::kRsaBlockFailed},  // one block and a cut-off one: not a shortened text
      {cipher + "x", zyr::kRsaBlockFailed},
      {corrupted, zyr::kRsaBlockFailed},
      {cipher, zyr::kRsaOk},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.input.size());
    std::string out = "stale";
    EXPECT_EQ(zyr::rsaPrivateDecryptCode(priv, row.input, out), row.code);
    EXPECT_EQ(out.empty(), row.code != zyr::kRsaOk);
    EXPECT_EQ(zyr::rsaPrivateDecrypt(priv, row.input, out), row.code == zyr::kRsaOk);
  }
}

TEST_F(RsaCryptTest, UnreadableKeysFailWithoutPrompting) {
  std::string out;
  EXPECT_FALSE(zyr::rsaPublicEncrypt("not a key", "abc", out));
  EXPECT_FALSE(zyr::rsaPublicEncrypt(key("priv1024.pem"), "abc", out));  // a private block is no public key
  EXPECT_EQ(zyr::rsaPrivateDecryptCode("", std::string(128, 'x'), out), zyr::kRsaBadPem);
  // A pass phrase is never asked for on the terminal.
  EXPECT_EQ(zyr::rsaPrivateDecryptCode(key("encrypted1024.pem"), std::string(128, 'x'), out), zyr::kRsaBadPem);
  EXPECT_FALSE(zyr::rsaPrivateKeyFromPem(key("pub1024.pem")));
  EXPECT_TRUE(zyr::rsaPrivateKeyFromPem(key("priv1024.pem")));
}

TEST_F(RsaCryptTest, PublicDecryptionRecoversWhatTheToolSignedRaw) {
  // The tool signs at most 64 bytes without a digest.
  const std::string first = patterned(64), second = "second block";
  const std::string signedBlocks =
      cli({"-sign", "-inkey", path("priv1024.pem")}, first) + cli({"-sign", "-inkey", path("priv1024.pem")}, second);
  ASSERT_EQ(signedBlocks.size(), 256u);
  const auto* data = reinterpret_cast<const std::uint8_t*>(signedBlocks.data());
  std::string out;
  EXPECT_EQ(zyr::rsaPublicDecrypt(data, signedBlocks.size(), modulus_, "010001", out), zyr::kRsaOk);
  EXPECT_EQ(out, first + second);
  EXPECT_EQ(zyr::rsaPublicDecryptPem(data, signedBlocks.size(), out, key("pub1024.pem")), zyr::kRsaOk);
  EXPECT_EQ(out, first + second);

  EXPECT_EQ(zyr::rsaPublicDecrypt(data, 128, "12zz", "010001", out), zyr::kRsaBadModulus);
  EXPECT_EQ(zyr::rsaPublicDecrypt(data, 128, modulus_, "", out), zyr::kRsaBadExponent);
  EXPECT_EQ(zyr::rsaPublicDecrypt(data, 128, modulus_, "-3", out), zyr::kRsaBadExponent);
  EXPECT_EQ(zyr::rsaPublicDecrypt(nullptr, 128, modulus_, "010001", out), zyr::kRsaNullArgument);
  EXPECT_EQ(zyr::rsaPublicDecrypt(data, 0, modulus_, "010001", out), zyr::kRsaNullArgument);
  EXPECT_EQ(zyr::rsaPublicDecrypt(data, 100, modulus_, "010001", out), zyr::kRsaPublicDecryptFailed);
  EXPECT_EQ(zyr::rsaPublicDecrypt(data, 128, modulus_, "03", out), zyr::kRsaPublicDecryptFailed);
  EXPECT_EQ(zyr::rsaPublicDecryptPem(data, 128, out, "junk"), zyr::kRsaBadPem);
  EXPECT_TRUE(out.empty());
}

TEST_F(RsaCryptTest, GeneratedKeysSurviveTheirTextFormAndWorkWithTheTool) {
  zyr::RsaKey generated = zyr::rsaGenerateKey(1024);
  ASSERT_TRUE(generated);
  EXPECT_EQ(generated.size(), 128);
  const std::string text = zyr::rsaKeyToText(generated);
  EXPECT_EQ(std::count(text.begin(), text.end(), ';'), 8);
  EXPECT_EQ(text.substr(text.find(';') + 1, 6), "010001");
  const zyr::RsaKey restored = zyr::rsaKeyFromText(text);
  ASSERT_TRUE(restored);
  EXPECT_EQ(zyr::rsaKeyToText(restored), text);

  // The tool encrypts to the restored key's public half; we decrypt with its private half.
  writeFile(path("gen_pub.pem"), zyr::rsaPublicKeyToPem(restored));
  const std::string cipher = cli({"-encrypt", "-pubin", "-inkey", path("gen_pub.pem")}, "generated");
  std::string out;
  ASSERT_TRUE(zyr::rsaPrivateDecrypt(zyr::rsaPrivateKeyToPem(restored), cipher, out));
  EXPECT_EQ(out, "generated");

  EXPECT_TRUE(zyr::rsaKeyToText(zyr::rsaPublicKeyFromPem(key("pub1024.pem"))).empty());
  for (const std::string& bad :
       std::vector<std::string>{"", "12;34;", text.substr(0, text.size() - 1), text + "99;", "zz" + text})
    EXPECT_FALSE(zyr::rsaKeyFromText(bad)) << bad.substr(0, 20);
  zyr::rsaReleaseKey(generated);
  EXPECT_FALSE(generated);
  EXPECT_FALSE(zyr::rsaGenerateKey(-5));
  EXPECT_FALSE(zyr::rsaErrorText(0x1E08010CUL).empty());
}

// The stored password: the public key kept as one base64 line of its PEM text, the cipher text as
// base64 without line breaks.
TEST_F(RsaCryptTest, StoredPasswordChainRoundTrips) {
  std::string publicLine, privateLine;
  zyr::base64Encode(key("pub2048.pem"), publicLine, true);
  zyr::base64Encode(key("priv2048.pem"), privateLine, true);
  EXPECT_EQ(publicLine.size(), 604u);  // a 2048-bit key, as the installations keep it

  std::string publicPem, privatePem, cipher, stored, fromStore, password;
  ASSERT_TRUE(zyr::base64Decode(publicLine, publicPem, true));
  ASSERT_TRUE(zyr::rsaPublicEncrypt(publicPem, "739150", cipher));
  zyr::base64Encode(cipher, stored, true);
  EXPECT_EQ(stored.find('\n'), std::string::npos);
  ASSERT_TRUE(zyr::base64Decode(stored, fromStore, true));
  ASSERT_TRUE(zyr::base64Decode(privateLine, privatePem, true));
  ASSERT_TRUE(zyr::rsaPrivateDecrypt(privatePem, fromStore, password));
  EXPECT_EQ(password, "739150");
}

}  // namespace
