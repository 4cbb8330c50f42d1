// The framed protocol's encodings without a network: login forms against the simulator's own
// OpenSSL computation, refusal mapping, API status lines, media frame decryption, records.
#include <gtest/gtest.h>

#include <set>

#include "FramedTestSupport.h"
#include "SimFramedCodec.h"
#include "core/crypto/EncryptRegistry.h"
#include "device/framed/CNetDVSDevice.h"
#include "device/framed/VerifiedGreetings.h"

namespace {

using namespace SimFramedCodec;

std::string bytes(const std::uint8_t* data, std::size_t size) {
  return std::string(reinterpret_cast<const char*>(data), size);
}

DEVICE_HELLO helloOf(const SimDeviceConfig& config) {
  const auto raw = framedtest::helloBytes(config);
  return DEVICE_HELLO::decode(raw.data());
}

constexpr std::uint32_t kXor = zyr::kEncryptTypeXor;

const CNetDVSDevice::MacBytes kMac = {0x02, 0x00, 0x5E, 0x10, 0x20, 0x30};

// ---- login encodings ----------------------------------------------------------------------

struct LoginRow {
  const char* name;
  std::uint32_t encryptType;
  int mode;
  std::string user;
  std::string password;
  bool upgrade;
};

class LoginEncodingTest : public ::testing::TestWithParam<LoginRow> {};

TEST_P(LoginEncodingTest, MatchesTheIndependentComputation) {
  const LoginRow& row = GetParam();
  SimDeviceConfig config;
  config.encryptType = row.encryptType;
  config.loginMode = row.mode;
  config.deviceNumber = 0x0ABCDE;
  const DEVICE_HELLO hello = helloOf(config);
  const std::uint32_t id = 0x00123456;
  std::array<std::uint8_t, LOGIN_REQUEST::kSize> out{};
  ASSERT_EQ(CNetDVSDevice::BuildLoginRequest(hello, row.user, row.password, kMac, row.upgrade, id, out), kNetOk);
  const std::string expected =
      encodeLogin(config, row.user, row.password, bytes(kMac.data(), kMac.size()), row.upgrade, id);
  EXPECT_EQ(bytes(out.data(), out.size()), expected);
  // The simulator takes it back to the credentials it proves.
  SimDeviceConfig device = config;
  const Login login = decodeLogin(device, bytes(out.data(), out.size()));
  EXPECT_TRUE(loginMatches(device, login, row.user, row.password));
  EXPECT_FALSE(loginMatches(device, login, row.user, "x" + row.password));
  EXPECT_EQ(login.upgrade, row.upgrade);
  // The password is never on the wire as it is, except in the plain form.
  const bool plain = row.encryptType == 0 && row.mode == 0;
  if (row.password.size() >= 8) {
    EXPECT_EQ(expected.find(row.password.substr(0, 32)) != std::string::npos, plain);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Forms, LoginEncodingTest,
    ::testing::Values(LoginRow{"plain", 0, 0, "admin", "Secret-12", false},
                      LoginRow{"plainUpgrade", 0, 0, "admin", "Secret-12", true},
                      LoginRow{"xor", kXor, 0, "admin", "Secret-12", false},
                      // With a cipher the digest modes are not used, whatever the mode says.
                      LoginRow{"xorOverDigestMode", kXor, 2, "operator", "pw", false},
                      LoginRow{"digest", 0, 1, "admin", "Secret-12", false},
                      LoginRow{"digestScrambled", 0, 2, "admin", "Secret-12", true},
                      LoginRow{"digestLongUser", 0, 2, std::string(32, 'u'), "p", false},
                      // Exactly 32 bytes leave without a terminating zero.
                      LoginRow{"fullFields", 0, 0, std::string(32, 'a'), std::string(32, 'b'), false},
                      LoginRow{"overlongFieldsAreCut", 0, 0, std::string(40, 'a'), std::string(40, 'b'), false},
                      LoginRow{"xorFullUser", kXor, 0, std::string(32, 'q'), "x", false}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(LoginEncodingTest, DigestModesKeepTheUserOrScrambleItsNonZeroBytes) {
  SimDeviceConfig config;
  config.loginMode = 1;
  config.deviceNumber = 987654;
  std::array<std::uint8_t, LOGIN_REQUEST::kSize> out{};
  ASSERT_EQ(CNetDVSDevice::BuildLoginRequest(helloOf(config), "admin", "pw", kMac, false, 77, out), kNetOk);
  EXPECT_EQ(bytes(out.data() + 4, 6), std::string("admin\0", 6));
  EXPECT_EQ(get32(bytes(out.data(), out.size()), 68), 77u);
  // SHA-1 of the upper-case MD5 digits of the password and the eight-digit device number.
  EXPECT_EQ(bytes(out.data() + 36, 20), sha1(md5HexUpper("pw") + "00987654"));
  EXPECT_EQ(bytes(out.data() + 56, 12), std::string(12, '\0'));

  config.loginMode = 2;
  ASSERT_EQ(CNetDVSDevice::BuildLoginRequest(helloOf(config), "admin", "pw", kMac, false, 77, out), kNetOk);
  const std::string key = "987654";
  for (std::size_t i = 0; i < 5; ++i)
    EXPECT_EQ(out[4 + i], static_cast<std::uint8_t>("admin"[i] ^ key[i % key.size()])) << i;
  EXPECT_EQ(bytes(out.data() + 9, 27), std::string(27, '\0'));  // zero bytes stay zero
}

TEST(LoginEncodingTest, AnUnknownCipherRefusesAndSendsNothingReadable) {
  SimDeviceConfig config;
  config.encryptType = 0x7777;
  ASSERT_FALSE(zyr::isEncryptRegistered(0x7777));
  std::array<std::uint8_t, LOGIN_REQUEST::kSize> out{};
  out.fill(0xEE);
  EXPECT_EQ(CNetDVSDevice::BuildLoginRequest(helloOf(config), "admin", "Secret-12", kMac, false, 1, out),
            kNetUnsupportedCipher);
  EXPECT_EQ(bytes(out.data(), out.size()), std::string(out.size(), '\0'));
  std::array<std::uint8_t, DVR_LOGIN_REQUEST::kSize> dvr{};
  EXPECT_EQ(CNetDVSDevice::BuildDvrLoginRequest(helloOf(config), "admin", "Secret-12", kMac, dvr),
            kNetUnsupportedCipher);
  EXPECT_EQ(bytes(dvr.data(), dvr.size()), std::string(dvr.size(), '\0'));
}

TEST(LoginEncodingTest, RecorderLoginInBothForms) {
  for (std::uint32_t type : {0u, kXor}) {
    SimDeviceConfig config;
    config.dvr = true;
    config.encryptType = type;
    std::array<std::uint8_t, DVR_LOGIN_REQUEST::kSize> out{};
    ASSERT_EQ(CNetDVSDevice::BuildDvrLoginRequest(helloOf(config), "admin", "Secret-12", kMac, out), kNetOk);
    EXPECT_EQ(bytes(out.data(), out.size()), encodeDvrLogin(config, "admin", "Secret-12", bytes(kMac.data(), 6)));
    const Login login = decodeLogin(config, bytes(out.data(), out.size()));
    EXPECT_TRUE(loginMatches(config, login, "admin", "Secret-12")) << type;
  }
}

TEST(LoginEncodingTest, ConnectionIdsStayInRange) {
  std::set<std::uint32_t> seen;
  for (int i = 0; i < 2000; ++i) {
    const std::uint32_t id = CNetDVSDevice::MakeConnectionId();
    ASSERT_GE(id, 1u);
    ASSERT_LE(id, CNetDVSDevice::kMaxConnectionId);
    seen.insert(id);
  }
  EXPECT_GT(seen.size(), 1900u);
}

// ---- refusal codes, status lines ------------------------------------------------------------

// The login reply names the device it came from; the program's MAC texts in any accepted form.
TEST(VerifiedGreetingsTest, TheLoginReplyNamesTheDevice) {
  NET_LOGIN_INFO reply;
  reply.deviceMac = {0x00, 0x16, 0x5E, 0x00, 0x10, 0xAB};
  const std::vector<std::pair<const char*, bool>> rows = {
      {"00:16:5E:00:10:AB", true}, {"00:16:5e:00:10:ab", true},  {"00-16-5E-00-10-AB", true},
      {"00165E0010AB", true},      {"00:16:5E:00:10:AC", false}, {"", false},
      {"00:16:5E:00:10", false},   {"not a mac", false},
  };
  for (const auto& [mac, names] : rows) EXPECT_EQ(VerifiedGreetings::loginNamesDevice(reply, mac), names) << mac;
  // A reply that names no device (all zeros) names none of them.
  EXPECT_FALSE(VerifiedGreetings::loginNamesDevice(NET_LOGIN_INFO(), "00:16:5E:00:10:AB"));
}

TEST(VerifiedGreetingsTest, KnowsTheGreetingOfAVerifiedLoginByMac) {
  VerifiedGreetings book;
  const VerifiedGreetings::Identity device{1, 0x3240, 1234567};
  const VerifiedGreetings::Identity other{1, 0x3240, 7654321};
  EXPECT_FALSE(book.knows("00:16:5E:00:10:AB"));
  EXPECT_EQ(book.match("00:16:5E:00:10:AB", device), VerifiedGreetings::Match::kUnknown);
  book.remember("00:16:5e:00:10:ab", device);
  EXPECT_TRUE(book.knows("00-16-5E-00-10-AB"));
  EXPECT_EQ(book.match("00:16:5E:00:10:AB", device), VerifiedGreetings::Match::kSame);
  EXPECT_EQ(book.match("00:16:5E:00:10:AB", other), VerifiedGreetings::Match::kOther);
  EXPECT_EQ(book.match("00:16:5E:00:10:AC", other), VerifiedGreetings::Match::kUnknown);
  book.forget("00:16:5E:00:10:AB");
  EXPECT_FALSE(book.knows("00:16:5E:00:10:AB"));
}

TEST(LoginRefusalTest, MapsTheDeviceCodes) {
  const std::vector<std::pair<std::uint32_t, int>> rows = {{2, 1}, {3, 6}, {4, 6}, {13, 5},  {30, 30},
                                                           {7, 7}, {0, 2}, {1, 1}, {23, 23}, {24, 24}};
  for (const auto& [code, result] : rows) EXPECT_EQ(CNetDVSDevice::MapLoginError(code), result) << code;
}

TEST(ApiStatusTest, ReadsOnlyALeadingStatusLine) {
  const std::vector<std::pair<std::string, int>> rows = {
      {"HTTP/1.1 200 OK\r\n\r\n<config/>", 200},
      {"HTTP/1.1 401 Unauthorized\r\n", 401},
      {"HTTP/1.1 404 \r\n", 404},
      {"HTTP/1.1 200", 200},
      {"HTTP/1.1 200\r\n", 200},
      {"HTTP/1.0 200 OK\r\n", -1},
      {" HTTP/1.1 200 OK", -1},
      {"HTTP/1.1 OK", -1},
      {"HTTP/1.1 2000 OK", -1},
      {"HTTP/1.1 20x OK", -1},
      {"<config>HTTP/1.1 200 OK</config>", -1},
      {"", -1},
  };
  for (const auto& [text, status] : rows) EXPECT_EQ(CNetDVSDevice::ParseApiStatus(text), status) << text;
}

// ---- media frames -------------------------------------------------------------------------

struct FrameRow {
  const char* name;
  std::uint8_t kind;
  std::uint8_t byte3;
  std::size_t size;
  bool deviceEncrypts;  // the camera enciphered the head
  bool mode;            // the login mode is on
  int lengthSlack;      // bytes the message carries beyond (or, negative, short of) the announced frame
  bool accepted;
};

class FrameDecryptionTest : public ::testing::TestWithParam<FrameRow> {};

TEST_P(FrameDecryptionTest, DeciphersExactlyWhatTheCameraEnciphered) {
  const FrameRow& row = GetParam();
  constexpr std::uint32_t kNumber = 4321;
  std::string message = mediaFrame(row.kind, row.byte3, 9, row.size, row.deviceEncrypts, kNumber);
  if (row.lengthSlack > 0) message += std::string(static_cast<std::size_t>(row.lengthSlack), 'z');
  if (row.lengthSlack < 0) message.resize(message.size() - static_cast<std::size_t>(-row.lengthSlack));
  std::vector<std::uint8_t> frame;
  FRAME_INFO info;
  const bool ok = CNetDVSDevice::DecodeMediaFrame(reinterpret_cast<const std::uint8_t*>(message.data()), message.size(),
                                                  row.mode, kNumber, 0x5A5A, frame, info);
  ASSERT_EQ(ok, row.accepted);
  if (!ok) return;
  EXPECT_EQ(info.mediaKind, row.kind);
  EXPECT_EQ(info.dataLength, row.size);
  EXPECT_EQ(std::string(frame.begin(), frame.end()), framePattern(9, row.size));
  EXPECT_EQ(info.data, frame.data());
  EXPECT_EQ(info.timeMicroseconds, 1700000000ull * 1000000ull + 9 * 40000ull);
  EXPECT_EQ(info.timeSeconds, 1700000000u);
  EXPECT_EQ(info.word24, 9u);
  EXPECT_EQ(info.word28, 0xABCu);
  if (row.kind == 0) {
    EXPECT_EQ(info.keyFrame, row.byte3);
    EXPECT_EQ(info.width, 1920u);
    EXPECT_EQ(info.height, 1080u);
    EXPECT_EQ(info.decodeType, 3u);
    EXPECT_EQ(info.frameByte2, 5u);
  } else {
    EXPECT_EQ(info.keyFrame, 1u);
    EXPECT_EQ(info.width, 0x5A5Au);  // the login reply's audio word
    EXPECT_EQ(info.height, 0u);
  }
}

INSTANTIATE_TEST_SUITE_P(Rules, FrameDecryptionTest,
                         ::testing::Values(FrameRow{"videoKeyEncrypted", 0, 1, 300, true, true, 0, true},
                                           FrameRow{"videoFlagOffStaysPlain", 0, 0, 300, false, true, 0, true},
                                           FrameRow{"audioAlwaysDecryptedInMode", 1, 0, 160, true, true, 0, true},
                                           FrameRow{"noModeNoDecryption", 0, 1, 300, false, false, 0, true},
                                           FrameRow{"audioWithoutMode", 1, 0, 160, false, false, 0, true},
                                           FrameRow{"exactlyTheHead", 0, 1, 128, true, true, 0, true},
                                           FrameRow{"shorterThanTheHead", 0, 1, 40, true, true, 0, true},
                                           FrameRow{"lessThanABlock", 1, 0, 9, true, true, 0, true},
                                           FrameRow{"empty", 0, 1, 0, true, true, 0, true},
                                           FrameRow{"trailingBytesIgnored", 0, 1, 200, true, true, 5, true},
                                           FrameRow{"announcedPastTheMessage", 0, 1, 200, true, true, -1, false}),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(FrameDecryptionTest, OtherKindsGiveAnEmptyRecordAndShortHeadersNone) {
  std::string message = mediaFrame(0, 1, 1, 50, false, 1);
  message[0] = 7;
  std::vector<std::uint8_t> frame = {1, 2};
  FRAME_INFO info;
  info.dataLength = 99;
  ASSERT_TRUE(CNetDVSDevice::DecodeMediaFrame(reinterpret_cast<const std::uint8_t*>(message.data()), message.size(),
                                              true, 1, 0, frame, info));
  EXPECT_EQ(info.dataLength, 0u);
  EXPECT_EQ(info.data, nullptr);
  EXPECT_TRUE(frame.empty());
  EXPECT_FALSE(CNetDVSDevice::DecodeMediaFrame(reinterpret_cast<const std::uint8_t*>(message.data()), 39, true, 1, 0,
                                               frame, info));
}

// ---- records ------------------------------------------------------------------------------

TEST(NetRecordTest, GreetingFieldsAndTheirRoundTrip) {
  SimDeviceConfig config;
  config.deviceType = 0x11;
  config.productType = 0x22;
  config.protocolVersion = 3;
  config.greetingWord = 0x33;
  config.encryptType = 0x10000;
  config.loginKey = 0x04030201;
  config.deviceNumber = 0xFEDCBA;
  config.loginMode = 2;
  const auto raw = framedtest::helloBytes(config);
  const DEVICE_HELLO hello = DEVICE_HELLO::decode(raw.data());
  EXPECT_EQ(hello.deviceType, 0x11u);
  EXPECT_EQ(hello.productType, 0x22u);
  EXPECT_EQ(hello.protocolVersion, 3u);
  EXPECT_EQ(hello.deviceWord, 0x33u);
  EXPECT_EQ(hello.encryptType, 0x10000u);
  EXPECT_EQ(hello.loginKey, (std::array<std::uint8_t, 4>{1, 2, 3, 4}));
  EXPECT_EQ(hello.deviceNumber, 0xFEDCBAu);
  EXPECT_EQ(hello.loginMode, 2);
  EXPECT_EQ(hello.encode(), raw);
}

TEST(NetRecordTest, LoginInformationFromTheReply) {
  SimDeviceConfig config;
  config.mac = "00:16:5E:AA:BB:CC";
  const std::string reply = loginReply(config);
  const NET_LOGIN_INFO info = NET_LOGIN_INFO::fromReply(reinterpret_cast<const std::uint8_t*>(reply.data()));
  EXPECT_EQ(info.reserved0, 0u);
  EXPECT_TRUE(info.byte32IsOne);
  EXPECT_TRUE(info.byte25IsOne);
  EXPECT_EQ(info.word44, 0x44u);
  EXPECT_EQ(info.word48, 0x48u);
  EXPECT_EQ(info.one, 1u);
  EXPECT_EQ(info.byte35, 0x23u);
  EXPECT_EQ(info.minusOne9, -1);
  EXPECT_EQ(info.byte26, 0x1Au);
  EXPECT_EQ(info.byte27, 0x1Bu);
  EXPECT_EQ(info.minusOne12, -1);
  EXPECT_EQ(info.words4To20, (std::array<std::uint32_t, 5>{0x100, 0x101, 0x102, 0x103, 0x104}));
  EXPECT_EQ(info.word0, 0x05020001u);  // the software version 5.2.0.1
  EXPECT_EQ(info.softwareVersion(), 0x05020001u);
  EXPECT_EQ(info.word40Class, 14u);  // word 40 is 2
  EXPECT_EQ(info.bytes96To99, (std::array<std::uint32_t, 4>{9, 6, 9, 7}));
  EXPECT_EQ(info.deviceMac, (std::array<std::uint8_t, 6>{0x00, 0x16, 0x5E, 0xAA, 0xBB, 0xCC}));
  EXPECT_EQ(info.fifteen, 15u);
  EXPECT_EQ(info.word92, 0x92u);
  EXPECT_TRUE(info.byte24Set);
  EXPECT_TRUE(info.byte29Set);
  EXPECT_TRUE(info.extra.empty());

  std::string other = reply;
  other[31] = 0;  // byte 35 is only taken when byte 31 says so
  put32(other, 40, 1);
  other[32] = 2;
  const NET_LOGIN_INFO second = NET_LOGIN_INFO::fromReply(reinterpret_cast<const std::uint8_t*>(other.data()));
  EXPECT_EQ(second.byte35, 0u);
  EXPECT_EQ(second.word40Class, 15u);
  EXPECT_FALSE(second.byte32IsOne);
  put32(other, 40, 5);
  EXPECT_EQ(NET_LOGIN_INFO::fromReply(reinterpret_cast<const std::uint8_t*>(other.data())).word40Class, 12u);
}

}  // namespace
