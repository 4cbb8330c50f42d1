#include <gtest/gtest.h>

#include <array>
#include <cctype>
#include <string>
#include <vector>

#include "core/crypto/Digest.h"
#include "core/text/Base64.h"
#include "core/text/CBase64Coder.h"
#include "core/text/StringUtil.h"

namespace {

std::string upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

std::string hex(const std::uint8_t* bytes, std::size_t count) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text;
  for (std::size_t i = 0; i < count; ++i) {
    text += kDigits[bytes[i] >> 4];
    text += kDigits[bytes[i] & 0xF];
  }
  return text;
}

struct DigestRow {
  std::string input;
  const char* digest;  // lower-case hexadecimal
};

// RFC 1321, appendix A.5.
const std::vector<DigestRow> kMd5Suite = {
    {"", "d41d8cd98f00b204e9800998ecf8427e"},
    {"a", "0cc175b9c0f1b6a831c399e269772661"},
    {"abc", "900150983cd24fb0d6963f7d28e17f72"},
    {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
    {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
    {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
    {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
     "57edf4a22be3c955ac49da2e2107b67a"},
};

TEST(DigestTest, Md5MatchesRfc1321InEveryFormAndCase) {
  for (const DigestRow& row : kMd5Suite) {
    SCOPED_TRACE(row.input);
    EXPECT_EQ(zyr::md5Hex(row.input.data(), row.input.size(), true), row.digest);
    // The two hexadecimal forms take their case flags in opposite senses.
    EXPECT_EQ(zyr::md5Hex(row.input.data(), row.input.size(), false), upper(row.digest));
    char out[zyr::kMd5HexBufferSize];
    ASSERT_TRUE(zyr::md5ToHex(row.input.data(), static_cast<int>(row.input.size()), out, true));
    EXPECT_EQ(std::string(out), upper(row.digest));
    ASSERT_TRUE(zyr::md5ToHex(row.input.data(), static_cast<int>(row.input.size()), out, false));
    EXPECT_EQ(std::string(out), row.digest);

    // Fed in uneven pieces, the incremental form gives the same digest.
    zyr::Md5Context ctx;
    ASSERT_TRUE(zyr::md5Init(ctx));
    for (std::size_t at = 0, piece = 1; at < row.input.size(); at += piece, piece = piece * 2 + 1)
      ASSERT_TRUE(zyr::md5Update(ctx, row.input.data() + at, std::min(piece, row.input.size() - at)));
    ASSERT_TRUE(zyr::md5Final(ctx));
    EXPECT_EQ(zyr::md5DigestToHex(ctx.digest, true), row.digest);
  }
}

TEST(DigestTest, Md5ContextCanBeReusedAfterFinal) {
  zyr::Md5Context ctx;
  ASSERT_TRUE(zyr::md5Init(ctx));
  zyr::md5Update(ctx, "zzz", 3);
  zyr::md5Final(ctx);
  ASSERT_TRUE(zyr::md5Init(ctx));
  zyr::md5Update(ctx, "abc", 3);
  zyr::md5Final(ctx);
  EXPECT_EQ(zyr::md5DigestToHex(ctx.digest, false), "900150983CD24FB0D6963F7D28E17F72");
}

TEST(DigestTest, Md5ToHexRefusesBadLengthsWithAnEmptyText) {
  char out[zyr::kMd5HexBufferSize] = "unchanged";
  EXPECT_FALSE(zyr::md5ToHex("abc", -1, out, true));
  EXPECT_STREQ(out, "");
  EXPECT_FALSE(zyr::md5ToHex(nullptr, 3, out, true));
  EXPECT_TRUE(zyr::md5ToHex(nullptr, 0, out, true));
  EXPECT_STREQ(out, "D41D8CD98F00B204E9800998ECF8427E");
}

TEST(DigestTest, Sha1MatchesFips180) {
  const std::vector<DigestRow> suite = {
      {"abc", "a9993e364706816aba3e25717850c26c9cd0d89d"},
      {"", "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq", "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
      {std::string(1000000, 'a'), "34aa973cd4c4daa4f61eeb2bdbad27316534016f"},
  };
  for (const DigestRow& row : suite) {
    SCOPED_TRACE(row.input.substr(0, 60));
    std::uint8_t out[zyr::kSha1Size];
    ASSERT_TRUE(zyr::sha1Digest(row.input.data(), row.input.size(), out));
    EXPECT_EQ(hex(out, sizeof out), row.digest);
  }
}

// RFC 4648, section 10.
const std::vector<std::pair<std::string, std::string>> kBase64Suite = {
    {"", ""},
    {"f", "Zg=="},
    {"fo", "Zm8="},
    {"foo", "Zm9v"},
    {"foob", "Zm9vYg=="},
    {"fooba", "Zm9vYmE="},
    {"foobar", "Zm9vYmFy"},
};

// RFC 4231 case 2 and RFC 7914 section 11 (PBKDF2-HMAC-SHA256, c = 1 and 80000 cut to c = 1).
TEST(DigestTest, HmacSha256AndPbkdf2MatchTheirReferenceVectors) {
  const std::string key = "Jefe";
  const std::string data = "what do ya want for nothing?";
  std::array<std::uint8_t, zyr::kSha256Size> mac{};
  ASSERT_TRUE(
      zyr::hmacSha256(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(key.data()), key.size()),
                      data.data(), data.size(), mac));
  EXPECT_EQ(zyr::toHex(mac.data(), mac.size()), "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843");
  std::array<std::uint8_t, 64> derived{};
  ASSERT_TRUE(zyr::pbkdf2Sha256("passwd", "salt", 1, derived));
  EXPECT_EQ(zyr::toHex(derived.data(), derived.size()),
            "55ac046e56e3089fec1691c22544b605f94185216dde0465e68b9d57c20dacbc"
            "49ca9cccf179b645991664b39d77ef317c71b845b1e30bd509112041d3a19783");
  EXPECT_FALSE(zyr::pbkdf2Sha256("passwd", "salt", 0, derived));
}

TEST(Base64Test, EncodesAndDecodesTheRfc4648Vectors) {
  for (const auto& [plain, encoded] : kBase64Suite) {
    SCOPED_TRACE(plain);
    std::string out;
    EXPECT_TRUE(zyr::base64Encode(plain, out, true));
    EXPECT_EQ(out, encoded);
    EXPECT_TRUE(zyr::base64Encode(plain, out, false));
    EXPECT_EQ(out, encoded.empty() ? "" : encoded + "\n");

    std::string decoded = "stale";
    EXPECT_EQ(zyr::base64Decode(encoded, decoded, true), !plain.empty());
    EXPECT_EQ(decoded, plain);
    if (!plain.empty()) {
      EXPECT_TRUE(zyr::base64Decode(encoded + "\n", decoded, false));
      EXPECT_EQ(decoded, plain);
    }
  }
}

TEST(Base64Test, BreaksLinesEvery64CharactersUnlessAskedForOneLine) {
  std::string bytes;
  for (int i = 0; i < 100; ++i) bytes += static_cast<char>(i * 37);
  std::string broken, oneLine;
  zyr::base64Encode(bytes, broken, false);
  zyr::base64Encode(bytes, oneLine, true);
  ASSERT_EQ(oneLine.size(), 136u);
  EXPECT_EQ(oneLine.find('\n'), std::string::npos);
  EXPECT_EQ(broken, oneLine.substr(0, 64) + "\n" + oneLine.substr(64, 64) + "\n" + oneLine.substr(128) + "\n");

  // Exactly one full line still ends with a single line break.
  std::string full;
  zyr::base64Encode(bytes.substr(0, 48), full, false);
  EXPECT_EQ(full.size(), 65u);
  EXPECT_EQ(full.back(), '\n');

  std::string decoded;
  ASSERT_TRUE(zyr::base64Decode(broken, decoded, false));
  EXPECT_EQ(decoded, bytes);
  ASSERT_TRUE(zyr::base64Decode(oneLine, decoded, true));
  EXPECT_EQ(decoded, bytes);
}

TEST(Base64Test, RoundTripsEveryByteValueAndLongTexts) {
  std::string bytes;
  for (int round = 0; round < 40; ++round)
    for (int i = 0; i < 256; ++i) bytes += static_cast<char>(i);
  for (const bool noNewLine : {true, false}) {
    std::string encoded, decoded;
    zyr::base64Encode(bytes, encoded, noNewLine);
    ASSERT_TRUE(zyr::base64Decode(encoded, decoded, noNewLine));
    EXPECT_EQ(decoded, bytes);
  }
}

TEST(Base64Test, TextThatIsNotBase64GivesFalseAndAnEmptyOutput) {
  for (const std::string text : {"", "@@@@", "not base64!", "\x01\x02\x03\x04"}) {
    SCOPED_TRACE(text);
    std::string out = "stale";
    EXPECT_FALSE(zyr::base64Decode(text, out, true));
    EXPECT_EQ(out, "");
  }
}

TEST(CBase64CoderTest, EncodesInPlaceOnlyWhenTheBufferHoldsTheResult) {
  CBase64Coder coder;
  char fits[5] = "abc";
  ASSERT_TRUE(coder.encode(fits, sizeof fits));
  EXPECT_STREQ(fits, "YWJj");
  char tooSmall[4] = "abc";
  EXPECT_FALSE(coder.encode(tooSmall, sizeof tooSmall));
  EXPECT_STREQ(tooSmall, "abc");
  char unterminated[3] = {'a', 'b', 'c'};
  EXPECT_FALSE(coder.encode(unterminated, sizeof unterminated));
  EXPECT_EQ(CBase64Coder::encode("foobar"), "Zm9vYmFy");
  EXPECT_EQ(CBase64Coder::encodedCapacity(4), 9u);
}

TEST(CBase64CoderTest, ReadsUtf8SequencesAndEscapesThem) {
  const std::vector<std::pair<unsigned char, int>> lengths = {{0x41, 1}, {0x7F, 1}, {0x80, 0}, {0xBF, 0}, {0xC3, 2},
                                                              {0xE2, 3}, {0xF0, 4}, {0xF8, 5}, {0xFC, 6}, {0xFF, 6}};
  for (const auto& [byte, length] : lengths) EXPECT_EQ(CBase64Coder::sequenceLength(byte), length) << int(byte);

  const std::string text = "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80";  // a, e acute, euro sign, emoji
  EXPECT_EQ(CBase64Coder::codePoint(text, 0), 0x61u);
  EXPECT_EQ(CBase64Coder::codePoint(text, 1), 0xE9u);
  EXPECT_EQ(CBase64Coder::codePoint(text, 2), 0u);  // a continuation byte
  EXPECT_EQ(CBase64Coder::codePoint(text, 3), 0x20ACu);
  EXPECT_EQ(CBase64Coder::codePoint(text, 6), 0x1F600u);
  EXPECT_EQ(CBase64Coder::codePoint("\xE2\x82", 0), 0u);  // cut short
  EXPECT_EQ(CBase64Coder::codePoint(text, 99), 0u);

  std::string escaped = ">";
  CBase64Coder().escape(escaped, text.c_str(), "&#", ";");
  EXPECT_EQ(escaped, ">a&#233;&#8364;&#128512;");

  char digits[6];
  EXPECT_EQ(CBase64Coder::toDecimal(12345, digits, sizeof digits), 5);
  EXPECT_STREQ(digits, "12345");
  EXPECT_EQ(CBase64Coder::toDecimal(123456, digits, sizeof digits), -1);
}

}  // namespace
