// The base64 codec against the openssl command-line tool, which is the reference the devices'
// own firmware follows.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <cstring>

#include "TestSupport.h"
#include "core/text/CBase64Codec.h"

namespace {

std::string bytesOf(std::size_t size, unsigned seed) {
  std::string out(size, '\0');
  for (std::size_t i = 0; i < size; ++i) out[i] = static_cast<char>((i * 167 + seed * 31 + 11) % 256);
  return out;
}

class CBase64CodecTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(dir_.isValid()); }

  // What "openssl base64" makes of bytes: one line with -A, else lines of 64 and a final break.
  std::string openssl(const std::string& bytes, bool oneLine) {
    const std::string in = dir_.path().toStdString() + "/in";
    const std::string out = dir_.path().toStdString() + "/out";
    testsupport::writeFile(in, bytes);
    std::vector<std::string> argv = {"openssl", "base64", "-in", in, "-out", out};
    if (oneLine) argv.push_back("-A");
    std::string why;
    EXPECT_EQ(testsupport::runProgram(argv, &why), 0) << why;
    return testsupport::readFile(out);
  }

  QTemporaryDir dir_;
};

TEST_F(CBase64CodecTest, EncodesAndDecodesAsTheOpensslTool) {
  const CBase64Codec oneLine;
  const CBase64Codec lines(64);
  for (const std::size_t size : {0u, 1u, 2u, 3u, 4u, 45u, 46u, 47u, 48u, 49u, 96u, 97u, 1000u}) {
    SCOPED_TRACE("size " + std::to_string(size));
    const std::string bytes = bytesOf(size, static_cast<unsigned>(size));

    const std::string reference = openssl(bytes, true);
    EXPECT_EQ(oneLine.encode(bytes), reference);
    EXPECT_EQ(CBase64Codec::decode(reference), bytes);

    // The tool ends lines with LF and adds one after the last; the codec writes CR LF between lines.
    const std::string wrapped = openssl(bytes, false);
    std::string ours = lines.encode(bytes);
    std::string asTool;
    for (std::size_t i = 0; i < ours.size(); ++i) {
      if (ours.compare(i, 2, "\r\n") == 0) {
        asTool += '\n';
        ++i;
      } else {
        asTool += ours[i];
      }
    }
    if (!asTool.empty()) asTool += '\n';
    EXPECT_EQ(asTool, wrapped);
    EXPECT_EQ(CBase64Codec::decode(wrapped), bytes);
    EXPECT_EQ(CBase64Codec::decode(ours), bytes);
    EXPECT_EQ(lines.encodedLength(size), ours.size());
    EXPECT_EQ(oneLine.encodedLength(size), reference.size());
  }
}

TEST_F(CBase64CodecTest, BufferFormFitsOrRefusesWithoutTouchingTheBuffer) {
  const CBase64Codec codec;
  const std::string bytes = "user:pass";  // 9 bytes: 12 characters and the zero
  char exact[13];
  EXPECT_EQ(codec.encode(bytes.data(), bytes.size(), exact, sizeof exact), 12);
  EXPECT_STREQ(exact, "dXNlcjpwYXNz");
  char small[12];
  std::memset(small, 'x', sizeof small);
  EXPECT_EQ(codec.encode(bytes.data(), bytes.size(), small, sizeof small), -1);
  EXPECT_EQ(std::string(small, sizeof small), std::string(sizeof small, 'x'));
  EXPECT_EQ(codec.encode(nullptr, 3, exact, sizeof exact), -1);
  EXPECT_EQ(codec.encode(bytes.data(), bytes.size(), nullptr, 100), -1);
  char empty[1] = {'x'};
  EXPECT_EQ(codec.encode(nullptr, 0, empty, sizeof empty), 0);
  EXPECT_EQ(empty[0], '\0');
}

TEST_F(CBase64CodecTest, LineLengthAndDecodingRules) {
  CBase64Codec codec(8);
  EXPECT_EQ(codec.encode("abcdefghijkl"), "YWJjZGVm\r\nZ2hpamts");  // no break after the last line
  EXPECT_EQ(codec.encode("abcdefghijklm"), "YWJjZGVm\r\nZ2hpamts\r\nbQ==");
  codec.setLineLength(0);
  EXPECT_EQ(codec.lineLength(), CBase64Codec::kNoLineBreaks);
  EXPECT_EQ(codec.encode("abcdefghijklm"), "YWJjZGVmZ2hpamtsbQ==");

  EXPECT_EQ(CBase64Codec::decode(" Y W\r\nJ*j "), "abc");  // characters outside the alphabet are skipped
  EXPECT_EQ(CBase64Codec::decode("YWJj=ZGVm"), "abc");     // "=" ends the text
  EXPECT_EQ(CBase64Codec::decode("YQ"), "a");              // unpadded end
  EXPECT_EQ(CBase64Codec::decode("Y"), "");                // too few bits for a byte
  EXPECT_EQ(CBase64Codec::decode(""), "");
}

}  // namespace
