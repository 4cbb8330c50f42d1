// The simulator's own pieces that the device tests do not reach.
#include <gtest/gtest.h>

#include "DeviceSimulator.h"
#include "SimCommandHandler.h"
#include "SimDiscoveryResponder.h"
#include "SimHttpAuth.h"
#include "SimTimeSettings.h"

namespace {

// The [defaults] values reach both kinds of section that follow, and devices come out in file
// order: three from the range, then the single one, hence index 3 for the last.
TEST(SimConfigTest, BuildsRangesAndDevicesOnTopOfDefaults) {
  const std::string text =
      "# comment\n[defaults]\npassword = pw1\nauth = basic\nhttpPort = 8080\n"
      "[range]\ncount = 3\nfirstAddress = 127.0.0.254\nfirstMac = 00:16:5E:00:10:FF\n"
      "[device]\nmac = AA:BB:CC:DD:EE:01\naddress = 127.9.0.1\nauth = none ; inline comment\n";
  std::vector<SimDeviceConfig> devices;
  std::string error;
  ASSERT_TRUE(DeviceSimulator::parseConfig(text, devices, error)) << error;
  ASSERT_EQ(devices.size(), 4u);
  EXPECT_EQ(devices[0].address, "127.0.0.254");
  EXPECT_EQ(devices[2].address, "127.0.1.0");
  EXPECT_EQ(devices[1].mac, "00:16:5E:00:11:00");
  EXPECT_EQ(devices[2].password, "pw1");
  EXPECT_EQ(devices[2].httpPort, 8080);
  EXPECT_EQ(devices[0].auth, SimAuth::Basic);
  EXPECT_EQ(devices[3].mac, "AA:BB:CC:DD:EE:01");
  // The device's own auth replaces the default basic, and the text after the semicolon must not
  // become part of the value. The password it does not name still comes from the defaults.
  EXPECT_EQ(devices[3].auth, SimAuth::None);
  EXPECT_EQ(devices[3].password, "pw1");
}

TEST(SimConfigTest, ReadsTheFramedProtocolKeys) {
  const std::string text =
      "[device]\ndataPort = 9010\nprotocolVersion = 4\nencryptType = 65536\nloginMode = 2\n"
      "deviceNumber = 4242\ndvr = true\n";
  std::vector<SimDeviceConfig> devices;
  std::string error;
  ASSERT_TRUE(DeviceSimulator::parseConfig(text, devices, error)) << error;
  ASSERT_EQ(devices.size(), 1u);
  EXPECT_EQ(devices[0].dataPort, 9010);
  EXPECT_EQ(devices[0].protocolVersion, 4u);
  // The file gives the value in decimal: 65536 is 0x10000, which needs more than 16 bits.
  EXPECT_EQ(devices[0].encryptType, 0x10000u);
  EXPECT_EQ(devices[0].loginMode, 2);
  EXPECT_EQ(devices[0].deviceNumber, 4242u);
  EXPECT_TRUE(devices[0].dvr);
  // One above the accepted 2, so a login mode out of range fails the whole parse instead of being
  // clamped.
  EXPECT_FALSE(DeviceSimulator::parseConfig("[device]\nloginMode = 3\n", devices, error));
}

TEST(SimConfigTest, NamesTheBadLine) {
  std::vector<SimDeviceConfig> devices;
  std::string error;
  // A port has 16 bits, so 70000 is over the limit of 65535 and must be refused, not wrapped to
  // 4464.
  EXPECT_FALSE(DeviceSimulator::parseConfig("[device]\nhttpPort = 70000\n", devices, error));
  // The message holds the key in lower case although the text spells it httpPort; this search is
  // case-sensitive, so changing how keys are reported breaks it.
  EXPECT_NE(error.find("httpport"), std::string::npos) << error;
  // A key before the first section header belongs to nothing and is an error, as is a section of
  // unknown name below.
  EXPECT_FALSE(DeviceSimulator::parseConfig("key = value\n", devices, error));
  EXPECT_FALSE(DeviceSimulator::parseConfig("[nonsense]\n", devices, error));
}

TEST(SimCommandTest, SetOverlaysTheStoredDocument) {
  std::string stored =
      "<config><image><bright>50</bright><contrast>50</contrast></image><streams><item id=\"1\"><GOP>50</GOP></item>"
      "<item id=\"2\"><GOP>50</GOP></item></streams></config>";
  // The request names bright, a new hue and only the item with id 2. Elements it leaves out must
  // survive the merge.
  ASSERT_TRUE(SimCommandHandler::mergeDocument(
      stored,
      "<config><image><bright>70</bright><hue>3</hue></image><streams><item id=\"2\"><GOP>25</GOP></item>"
      "</streams></config>"));
  // bright is replaced where it stood, contrast stays, and hue, which the stored document lacked,
  // goes after its siblings.
  EXPECT_NE(stored.find("<bright>70</bright><contrast>50</contrast><hue>3</hue>"), std::string::npos) << stored;
  // Items pair up by their id, not by position: matched by position, the request's only item would
  // have changed item 1 to 25.
  EXPECT_NE(stored.find("<item id=\"1\"><GOP>50</GOP></item><item id=\"2\"><GOP>25</GOP></item>"), std::string::npos)
      << stored;
  // A request that is not well-formed XML makes the merge report failure.
  EXPECT_FALSE(SimCommandHandler::mergeDocument(stored, "<config><broken"));
}

TEST(SimCommandTest, ChannelFormsFollowTheFirmware) {
  SimDeviceConfig config;
  config.channels = 2;
  SimDevice device(config);
  EXPECT_EQ(SimCommandHandler::handle(device, "GetImageConfigEx/2", false, "").status, 200);
  // With two channels the suffix /2 is the last that exists, so /3 gets a 404.
  EXPECT_EQ(SimCommandHandler::handle(device, "GetImageConfigEx/3", false, "").status, 404);
  // The second device still has two channels. Its 404 for /1 therefore comes from the switched-off
  // channel form, not from a missing channel, and the command without a channel keeps working.
  config.channelImageCommands = false;
  SimDevice old(config);
  EXPECT_EQ(SimCommandHandler::handle(old, "GetImageConfigEx/1", false, "").status, 404);
  EXPECT_EQ(SimCommandHandler::handle(old, "GetImageConfig", false, "").status, 200);
  EXPECT_EQ(SimCommandHandler::handle(old, "NoSuchCommand", false, "").status, 404);
}

TEST(SimAuthTest, ParsesDigestParameters) {
  // The uri holds a comma inside its quotes, so splitting at every comma would cut it short; nc
  // and qop come without quotes and must parse as well.
  const auto p = SimHttpAuth::parseParameters(
      "username=\"admin\", realm=\"IP Camera\", nonce=\"abc\", uri=\"/x?a=1,b\", nc=00000001, qop=auth, "
      "response=\"r\"");
  EXPECT_EQ(p.at("username"), "admin");
  EXPECT_EQ(p.at("uri"), "/x?a=1,b");
  EXPECT_EQ(p.at("nc"), "00000001");
  EXPECT_EQ(p.at("qop"), "auth");
  // The well-known MD5 test value for "abc", in lower-case hex as HTTP digest authentication
  // writes it.
  EXPECT_EQ(SimHttpAuth::md5Hex("abc"), "900150983cd24fb0d6963f7d28e17f72");
}

}  // namespace

namespace {

TEST(SimTimeSettingsTest, RefusesRulesAndFieldsOutOfRange) {
  struct Row {
    const char* rule;
    bool valid;
  };
  // Two valid rules, then month, week, weekday and hour each just outside their limits, and last
  // the malformed ones: no hour, the Julian-day form and a trailing character.
  const Row rows[] = {{"M3.5.0/2", true},   {"M12.1.6/23", true}, {"M0.1.0/0", false},  {"M13.1.0/0", false},
                      {"M1.0.0/0", false},  {"M1.6.0/0", false},  {"M1.1.-1/0", false}, {"M1.1.7/0", false},
                      {"M1.1.0/24", false}, {"M1.1.0", false},    {"J80/0", false},     {"M1.1.0/0x", false}};
  for (const Row& row : rows) EXPECT_EQ(SimTimeSettings::validRule(row.rule), row.valid) << row.rule;

  // Valid as it stands, with an offset of 120 right at the upper limit, so the later refusal can
  // only come from the one field changed.
  const std::string zone =
      "<config><time><timezoneInfo><timeZone>CST-8</timeZone><startTime>M1.1.0/0</startTime>"
      "<endTime>M2.1.0/0</endTime><offSet>120</offSet><daylightSwitch>0</daylightSwitch></timezoneInfo></time>"
      "</config>";
  std::string why;
  EXPECT_TRUE(SimTimeSettings::validate("SetDateAndTime", zone, &why)) << why;
  std::string bad = zone;
  // 8 is the length of "M2.1.0/0", so just the end rule is swapped and the start rule, which is
  // checked first, still passes.
  bad.replace(bad.find("M2.1.0/0"), 8, "M0.0.-1/-1");
  EXPECT_FALSE(SimTimeSettings::validate("SetDateAndTime", bad, &why));
  EXPECT_EQ(why, "endTime");
  // The date format counts because the time switch is true; the channel name may be missing
  // because its switch is false.
  EXPECT_FALSE(SimTimeSettings::validate("SetImageOsdConfig",
                                         "<config><imageOsd><time><switch>true</switch><dateFormat>dd</dateFormat>"
                                         "</time><channelName><switch>false</switch></channelName></imageOsd></config>",
                                         &why));
}

// After an upgrade the device tells its new version on every path, the HTTP device information
// as well as the search answer.
TEST(SimCommandTest, DeviceInformationTellsTheVersionRunningNow) {
  SimDeviceConfig config;
  config.softwareVersion = "5.2.0.1";
  SimDevice device(config);
  // Text of the first element with this tag, with or without attributes, up to the next angle
  // bracket; empty when the tag is absent, so a missing element fails the comparison.
  const auto textOf = [](const std::string& text, const std::string& tag) {
    const std::size_t at =
        text.find("<" + tag + ">") != std::string::npos ? text.find("<" + tag + ">") : text.find("<" + tag + " ");
    const std::size_t open = at == std::string::npos ? at : text.find('>', at);
    return open == std::string::npos ? std::string() : text.substr(open + 1, text.find('<', open) - open - 1);
  };
  const auto versionIn = [&](const std::string& text) { return textOf(text, "softwareVersion"); };
  EXPECT_EQ(versionIn(SimCommandHandler::handle(device, "GetDeviceInfo", false, "").body), "5.2.0.1");
  device.setFirmware("5.2.0.7", config.build + 1);
  const SimReply reply = SimCommandHandler::handle(device, "GetDeviceInfo", false, "");
  EXPECT_EQ(reply.status, 200);
  EXPECT_EQ(versionIn(reply.body), "5.2.0.7");
  EXPECT_EQ(textOf(SimDiscoveryResponder::searchResult(device), "softwareVer"), "5.2.0.7");
  EXPECT_NE(reply.body.find(config.mac), std::string::npos);
}

}  // namespace
