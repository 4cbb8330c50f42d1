/*
 * Checks the conversions of MAC addresses between text, bytes and a 64-bit number, the normal form
 * and lookup key built from a text, and the IPv4 text conversions. Most tests run a table of
 * inputs that mixes accepted and refused texts, and several preset the output to show that a
 * refusal leaves it unchanged.
 */
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>

#include <array>
#include <string>
#include <vector>

#include "core/system/MacAddress.h"

namespace {

using Mac = std::array<std::uint8_t, zyr::kMacSize>;

TEST(MacAddressTest, RecognisesMacTexts) {
  // The separator must stand between all pairs or be absent altogether: "001122AABBCC" passes,
  // while "0011:22:AA:BB:CC" with one missing does not.
  const std::vector<std::pair<const char*, bool>> rows = {
      {"00:11:22:AA:bb:CC", true},     {"001122AABBCC", true},
      {"0011:22:AA:BB:CC", false},     {"00:11:22:AA:BB", false},
      {"00:11:22:AA:BB:CG", false},    {"00-11-22-AA-BB-CC", false},
      {"00:11:22:AA:BB:CC:DD", false}, {"", false},
      {"00::11:22:AA:BB:CC", false},
  };
  for (const auto& [text, valid] : rows) EXPECT_EQ(zyr::isMacText(text, ':'), valid) << text;
  EXPECT_FALSE(zyr::isMacText(nullptr, ':'));
  EXPECT_TRUE(zyr::isMacText("00-11-22-AA-BB-CC", '-'));
}

TEST(MacAddressTest, ConvertsBetweenBytesTextAndNumber) {
  const Mac mac = {0x00, 0x11, 0x22, 0xAA, 0xBB, 0xCC};
  EXPECT_EQ(zyr::macToString(mac, '-', true), "00-11-22-aa-bb-cc");
  // A separator of '\0' means none; the last argument selects lower case.
  EXPECT_EQ(zyr::macToString(mac, '\0', false), "001122AABBCC");
  // The first byte is the most significant, so the number reads in the same order as the text.
  EXPECT_EQ(zyr::macToInt64(mac.data()), 0x001122AABBCCull);
  EXPECT_EQ(zyr::macToInt64(nullptr), 0u);

  Mac out{};
  ASSERT_EQ(zyr::macFromInt64(0xFFFF001122AABBCCull, out), out.data());  // bits above 48 are dropped
  EXPECT_EQ(out, mac);
  std::string text;
  zyr::macStringFromInt64(0x001122AABBCCull, text, ':', false);
  EXPECT_EQ(text, "00:11:22:AA:BB:CC");
  EXPECT_EQ(zyr::macTextToInt64("00:11:22:33:44:55", ':'), 0x001122334455ull);
  EXPECT_EQ(zyr::macTextToInt64("not a mac", ':'), 0u);
}

TEST(MacAddressTest, ReadsTextWithOrWithoutSeparator) {
  // parses tells whether a result is expected. Groups may have a single digit, as in
  // "1:2:3:4:5:6", but the separator must be the one the caller names.
  struct Row {
    const char* text;
    char separator;
    bool parses;
    Mac mac;
  };
  const std::vector<Row> rows = {
      {"aa:bb:cc:dd:ee:ff", ':', true, {0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF}},
      {"AABBCCDDEEFF", '\0', true, {0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF}},
      {"1:2:3:4:5:6", ':', true, {1, 2, 3, 4, 5, 6}},
      {"aa:bb:cc:dd:ee", ':', false, {}},
      {"aa-bb-cc-dd-ee-ff", ':', false, {}},
      {"aa:bb:cc:dd:ee:gg", ':', false, {}},
      {"", ':', false, {}},
  };
  for (const Row& row : rows) {
    // The nines reveal partial writes: "aa:bb:cc:dd:ee:gg" fails only at its last group, and the
    // five good bytes before it must not reach out.
    Mac out = {9, 9, 9, 9, 9, 9};
    const std::uint8_t* result = zyr::macFromString(row.text, out, row.separator);
    EXPECT_EQ(result != nullptr, row.parses) << row.text;
    const Mac expected = row.parses ? row.mac : Mac{9, 9, 9, 9, 9, 9};
    EXPECT_EQ(out, expected) << row.text;
  }
  Mac out{};
  EXPECT_EQ(zyr::macFromString(nullptr, out, ':'), nullptr);
}

TEST(MacAddressTest, NormalisesMacTexts) {
  struct Row {
    const char* text;
    const char* normal;  // null: refused
  };
  // Accepted are six pairs joined by colons, by hyphens or by nothing, without mixing.
  // "0:16:5E:0A:BC:01:" has the right 17 characters but its colons in the wrong places, so
  // checking the length alone is not enough.
  const Row rows[] = {
      {"00:16:5e:0a:bc:01", "00:16:5E:0A:BC:01"},
      {"00-16-5E-0A-BC-01", "00:16:5E:0A:BC:01"},
      {"00165e0abc01", "00:16:5E:0A:BC:01"},
      {"00:16:5E:0A:BC:01", "00:16:5E:0A:BC:01"},
      {"00:16-5E:0A:BC:01", nullptr},
      {"00:16:5E:0A:BC:0", nullptr},
      {"00:16:5E:0A:BC:0G", nullptr},
      {"0:16:5E:0A:BC:01:", nullptr},
      {"00:16:5E:0A:BC:01 ", nullptr},
      {"", nullptr},
      {"00.16.5E.0A.BC.01", nullptr},
      {"00165E0ABC0", nullptr},
  };
  for (const Row& row : rows) {
    std::string out = "untouched";
    EXPECT_EQ(zyr::normalizeMacText(row.text, out), row.normal != nullptr) << row.text;
    EXPECT_EQ(out, row.normal ? row.normal : "untouched") << row.text;
  }
}

// The window and the device manager look devices up by this key: every way of writing one MAC
// gives the same key, and a text that is no MAC keeps one key whatever its case.
TEST(MacAddressTest, OneKeyForEveryFormOfAMac) {
  struct Row {
    const char* text;
    const char* key;
  };
  // Trimming comes before the MAC check, so blanks around an address do not change its key,
  // although normalizeMacText refuses a trailing space.
  const Row rows[] = {
      {"00:16:5E:0A:BC:01", "00:16:5E:0A:BC:01"},
      {"00:16:5e:0a:bc:01", "00:16:5E:0A:BC:01"},
      {"00-16-5E-0A-BC-01", "00:16:5E:0A:BC:01"},
      {"00-16-5e-0a-bc-01", "00:16:5E:0A:BC:01"},
      {"00165e0abc01", "00:16:5E:0A:BC:01"},
      {"00165E0ABC01", "00:16:5E:0A:BC:01"},
      {" 00:16:5e:0a:bc:01\t", "00:16:5E:0A:BC:01"},
      // No MAC: trimmed and upper-cased, nothing else.
      {"00:16-5e:0a:bc:01", "00:16-5E:0A:BC:01"},
      {"00:16:5e:0a:bc:0g", "00:16:5E:0A:BC:0G"},
      {"00:16:5e:0a:bc", "00:16:5E:0A:BC"},
      {"00.16.5e.0a.bc.01", "00.16.5E.0A.BC.01"},
      {"  camera-1 ", "CAMERA-1"},
      {"", ""},
      {" \t ", ""},
  };
  for (const Row& row : rows) EXPECT_EQ(zyr::macKey(row.text), row.key) << '"' << row.text << '"';
}

TEST(MacAddressTest, ConvertsIpv4Texts) {
  const std::int64_t address = zyr::ipv4FromString("192.168.1.10", AF_INET);
  ASSERT_NE(address, -1);
  // The result is in network byte order, hence htonl. The parts 192, 168, 1 and 10 are C0, A8, 01
  // and 0A in hexadecimal.
  EXPECT_EQ(static_cast<std::uint32_t>(address), htonl(0xC0A8010A));
  EXPECT_EQ(zyr::ipToString(static_cast<std::uint32_t>(address), AF_INET), "192.168.1.10");
  EXPECT_EQ(zyr::ipToString(static_cast<std::uint32_t>(address), AF_INET6), "");
  // The 64-bit return type keeps this address, 4294967295, apart from the -1 that reports a
  // failure.
  EXPECT_EQ(zyr::ipv4FromString("255.255.255.255", AF_INET), 0xFFFFFFFFll);  // not confused with -1
  for (const char* bad : {"192.168.1", "192.168.1.256", "abc", "", "::1"})
    EXPECT_EQ(zyr::ipv4FromString(bad, AF_INET), -1) << bad;
  // The same text succeeds with AF_INET, so here it is the address family that is refused.
  EXPECT_EQ(zyr::ipv4FromString("192.168.1.10", AF_INET6), -1);
  EXPECT_EQ(zyr::ipv4FromString(nullptr, AF_INET), -1);
}

}  // namespace
