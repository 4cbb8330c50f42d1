/*
 * Drives DeviceApi over HTTP against simulated devices and checks the status and document a
 * command returns, the order in which addresses are tried, the method, path and body that named
 * commands send, and what the log records. The fixture owns the simulator: a test adds a device,
 * may set faults on it, then builds an api from that device's address, port and login. Faults,
 * settings, the password and the record of requests belong to the device, so they outlast a single
 * api object. Tables of rows cover the simple cases, single tests the longer flows.
 */
#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <functional>
#include <regex>

#include "SimTestSupport.h"
#include "device/http/DeviceApi.h"

namespace {

using simtest::LogCapture;

std::string base64(const std::string& text) {
  // Base64 turns every 3 bytes, the last group padded, into 4 characters, and EVP_EncodeBlock
  // writes a NUL after them. For the 5 bytes of "wrong" that is 4 * ((5 + 2) / 3) + 1 = 9 bytes of
  // room; an empty text still needs the 1.
  std::string out(4 * ((text.size() + 2) / 3) + 1, '\0');
  const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
  // The count returned leaves out the NUL, so this cuts it off; kept, it would travel in the
  // request and stop the log search below from matching.
  out.resize(static_cast<std::size_t>(n));
  return out;
}

// Builds a ModifyPassword body. Both passwords go in as base64 inside CDATA, which is why the log
// test searches for the encoded forms as well as the plain ones.
std::string passwordRequest(const std::string& oldPassword, const std::string& newPassword) {
  CMarkupSTL doc(DeviceApi::xmlHeader);
  doc.AddElem("config");
  doc.SetAttrib("version", "1.0");
  doc.SetAttrib("xmlns", DeviceApi::xmlNamespace());
  doc.IntoElem();
  doc.AddElem("userPassword");
  doc.IntoElem();
  doc.AddElem("oldPassword", base64(oldPassword), CMarkupSTL::MNF_WITHCDATA);
  doc.AddElem("password", base64(newPassword), CMarkupSTL::MNF_WITHCDATA);
  return doc.GetDoc();
}

class DeviceApiTest : public ::testing::Test {
 protected:
  std::shared_ptr<SimDevice> addDevice(int index, SimAuth auth = SimAuth::Digest, std::uint16_t port = 0) {
    SimDeviceConfig config = simtest::deviceConfig(index, auth);
    // Port 0 is the default, so tests read the real port from httpPort(). A fixed port serves the
    // test with two devices, since DeviceApi takes one port for both of its addresses.
    config.httpPort = port;
    config.channels = 2;
    std::string error;
    auto device = sim_.addDevice(config, &error);
    EXPECT_TRUE(device) << error;
    return device;
  }

  // The login is taken from the device at the time of the call. An api made before a password
  // change keeps the old password and gets 401 until setPassword is called on it.
  std::shared_ptr<DeviceApi> apiFor(const std::shared_ptr<SimDevice>& device) {
    auto api = DeviceApi::create(device->mac(), device->address(), device->httpPort());
    api->setUser(device->config().user).setPassword(device->password()).setHttpOptions(simtest::quickOptions());
    return api;
  }

  DeviceSimulator sim_;
};

// ---- Results ----------------------------------------------------------------------------

struct ResultRow {
  const char* name;
  bool wrongPassword;
  SimFaults faults;
  int status;
  const char* loadedRoot;  // what the reply document holds afterwards
};

class DeviceApiResultTest : public DeviceApiTest, public ::testing::WithParamInterface<ResultRow> {};

TEST_P(DeviceApiResultTest, ReturnsTheHttpStatusAndLoadsAnyReply) {
  const ResultRow& row = GetParam();
  const auto device = addDevice(0);
  device->setFaults(row.faults);
  auto api = apiFor(device);
  if (row.wrongPassword) api->setPassword("wrong");
  // A marker root, so the check at the end can tell a document left alone, untouched, from one
  // replaced, config or html, and one emptied by a reply that does not parse.
  CMarkupSTL reply("<untouched/>");
  EXPECT_EQ(api->getXml("GetDeviceInfo", reply), row.status);
  // ResetPos makes the search start at the root, whatever position the document was left in. An
  // empty document has no root to find and its tag name is then empty, which the bad_xml row
  // expects.
  reply.ResetPos();
  reply.FindElem();
  EXPECT_EQ(reply.GetTagName(), row.loadedRoot);
}

SimFaults faults(void (*set)(SimFaults&)) {
  SimFaults f;
  set(f);
  return f;
}

// Status and document are separate results. An HTTP answer, 404 and 500 included, replaces the
// document; -1 means no complete answer and leaves it as it was; a 200 whose body is not valid XML
// empties it, so the status alone does not prove there is something to read.
INSTANTIATE_TEST_SUITE_P(
    Rows, DeviceApiResultTest,
    ::testing::Values(
        ResultRow{"ok", false, {}, 200, "config"},
        // A 401 page is loaded like any reply.
        ResultRow{"wrong_password", true, {}, 401, "html"},
        ResultRow{"server_error", false, faults([](SimFaults& f) { f.forcedStatus = 500; }), 500, "config"},
        ResultRow{"not_found_still_loads", false, faults([](SimFaults& f) { f.forcedStatus = 404; }), 404, "config"},
        ResultRow{"no_answer_leaves_document", false, faults([](SimFaults& f) { f.silent = true; }), -1, "untouched"},
        ResultRow{"cut_reply_is_no_answer", false, faults([](SimFaults& f) { f.closeMidReply = true; }), -1,
                  "untouched"},
        ResultRow{"bad_xml_empties_document", false, faults([](SimFaults& f) { f.badXml = true; }), 200, ""}),
    [](const ::testing::TestParamInfo<ResultRow>& row) { return std::string(row.param.name); });

// ---- Addresses --------------------------------------------------------------------------

TEST_F(DeviceApiTest, TriesTheSecondAddressWhenTheFirstIsDead) {
  const auto device = addDevice(0);
  // The dead address is given the device's own port, because both addresses of an api share one
  // port.
  simtest::DeadEndpoint dead(device->httpPort());
  ASSERT_TRUE(dead.valid());
  LogCapture log;
  DeviceApi api(device->mac(), dead.address(), device->address(), device->httpPort());
  api.setUser("admin").setPassword(device->password()).setHttpOptions(simtest::quickOptions());
  CMarkupSTL reply;
  EXPECT_EQ(api.getXml("GetDeviceInfo", reply), 200);
  const std::string text = log.text();
  EXPECT_NE(text.find("get failed -1, api: GetDeviceInfo, httpStatus: -1, ip: " + dead.address() + ":" +
                      std::to_string(device->httpPort()) + ", mac: " + device->mac()),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("get succeed, api: GetDeviceInfo, httpStatus: 200, ip: " + device->address()), std::string::npos)
      << text;
}

TEST_F(DeviceApiTest, AnAnswerOfAnyStatusEndsTheTrying) {
  const auto first = addDevice(0);
  const auto second = addDevice(1, SimAuth::Digest, first->httpPort());
  ASSERT_TRUE(first && second);
  // A refused login is still an answer: the 401 is returned at once, although the second device
  // could be reached on the same port.
  first->setFaults(faults([](SimFaults& f) { f.rejectCredentials = true; }));
  DeviceApi api(first->mac(), first->address(), second->address(), first->httpPort());
  api.setUser("admin").setPassword(first->password()).setHttpOptions(simtest::quickOptions());
  std::string reply;
  EXPECT_EQ(api.get("GetDeviceInfo", reply), 401);
  EXPECT_EQ(second->requestCount(), 0u);
}

TEST_F(DeviceApiTest, UsesTheSecondAddressAloneWhenTheFirstIsEmpty) {
  const auto device = addDevice(0);
  DeviceApi api(device->mac(), "", device->address(), device->httpPort());
  EXPECT_EQ(api.addresses(), std::vector<std::string>{device->address()});
  api.setUser("admin").setPassword(device->password());
  std::string reply;
  EXPECT_EQ(api.get("GetDeviceInfo", reply), 200);
}

TEST_F(DeviceApiTest, NoAddressOrNoCommandIsMinusOne) {
  const auto device = addDevice(0);
  LogCapture log;
  std::string reply;
  // Without an address there is nothing to try, and without a command nothing to ask for. Both end
  // in -1, and the zero count below shows that the empty command was stopped before a request was
  // sent.
  EXPECT_EQ(DeviceApi::create(device->mac(), "", device->httpPort())->get("GetDeviceInfo", reply), -1);
  EXPECT_EQ(apiFor(device)->get("", reply), -1);
  EXPECT_EQ(device->requestCount(), 0u);
  EXPECT_NE(log.text().find("invalid api"), std::string::npos);
}

// ---- Commands ---------------------------------------------------------------------------

struct CommandRow {
  const char* name;
  std::function<int(DeviceApi&)> call;
  const char* method;
  const char* target;
  std::function<std::string()> body;  // null: no check of the body
};

class DeviceApiCommandTest : public DeviceApiTest, public ::testing::WithParamInterface<CommandRow> {};

TEST_P(DeviceApiCommandTest, SendsTheNamedCommand) {
  const CommandRow& row = GetParam();
  // Without a login challenge a command is exactly one request; with Digest the record would hold
  // the unauthorised try as well and the count of 1 below would not hold.
  const auto device = addDevice(0, SimAuth::None);
  auto api = apiFor(device);
  const int status = row.call(*api);
  // Any HTTP status will do: the row is about what was sent, not about how the simulator took it.
  // Only a missing answer fails here.
  EXPECT_GT(status, 0);
  const auto requests = device->requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].method, row.method);
  EXPECT_EQ(requests[0].target, row.target);
  if (row.body) {
    EXPECT_TRUE(requests[0].body == row.body()) << requests[0].body;
  }
}

CMarkupSTL doc;

const std::string kBody = std::string(DeviceApi::xmlHeader) + "<config version=\"1.0\"><x>1</x></config>";
std::string body() { return kBody; }
// For commands given a document, the expected body is this document written out again, not kBody,
// so the check does not depend on the parser keeping the text byte for byte.
CMarkupSTL bodyDoc() { return CMarkupSTL(kBody); }

// The name is the path, apart from a few turns. A channel becomes a further path part, so
// getImageConfigEx(2) asks for /GetImageConfigEx/2; the illumination and IRCut modes are both sent
// through /SetImageConfig; and GetBitRateLists is a POST whose body is form text, not XML.
INSTANTIATE_TEST_SUITE_P(
    Rows, DeviceApiCommandTest,
    ::testing::Values(
        CommandRow{"GetLoadInfo", [](DeviceApi& a) { return a.getLoadInfo(doc); }, "GET", "/GetLoadInfo", nullptr},
        CommandRow{"GetStreamCaps", [](DeviceApi& a) { return a.getStreamCaps(doc); }, "GET", "/GetStreamCaps",
                   nullptr},
        CommandRow{"GetVideoStreamConfig", [](DeviceApi& a) { return a.getVideoStreamConfig(doc); }, "GET",
                   "/GetVideoStreamConfig", nullptr},
        CommandRow{"SetVideoStreamConfig", [](DeviceApi& a) { return a.setVideoStreamConfig(kBody, doc); }, "POST",
                   "/SetVideoStreamConfig", body},
        CommandRow{"GetSpecialProtocolProduct", [](DeviceApi& a) { return a.getSpecialProtocolProduct(doc); }, "GET",
                   "/GetSpecialProtocolProduct", nullptr},
        CommandRow{"GetImageConfig", [](DeviceApi& a) { return a.getImageConfig(doc); }, "GET", "/GetImageConfig",
                   nullptr},
        CommandRow{"GetImageConfigEx", [](DeviceApi& a) { return a.getImageConfigEx(2, doc); }, "GET",
                   "/GetImageConfigEx/2", nullptr},
        CommandRow{"SetImageConfigText", [](DeviceApi& a) { return a.setImageConfig(kBody, doc); }, "POST",
                   "/SetImageConfig", body},
        CommandRow{"SetImageConfigDocument", [](DeviceApi& a) { return a.setImageConfig(bodyDoc(), doc); }, "POST",
                   "/SetImageConfig", [] { return bodyDoc().GetDoc(); }},
        CommandRow{"SetChannelImageConfig", [](DeviceApi& a) { return a.setChannelImageConfig(1, kBody, doc); }, "POST",
                   "/SetImageConfig/1", body},
        CommandRow{"GetImageOsdConfig", [](DeviceApi& a) { return a.getImageOsdConfig(doc); }, "GET",
                   "/GetImageOsdConfig", nullptr},
        CommandRow{"GetDateAndTime", [](DeviceApi& a) { return a.getDateAndTime(doc); }, "GET", "/GetDateAndTime",
                   nullptr},
        CommandRow{"SetDateAndTime", [](DeviceApi& a) { return a.setDateAndTime(doc); }, "POST", "/SetDateAndTime",
                   nullptr},
        CommandRow{"GetUsers", [](DeviceApi& a) { return a.getUsers(doc); }, "GET", "/GetUsers", nullptr},
        CommandRow{"ModifyPassword", [](DeviceApi& a) { return a.modifyPassword(kBody, doc); }, "POST",
                   "/ModifyPassword", body},
        CommandRow{"ModifyIntegrateUser", [](DeviceApi& a) { return a.modifyIntegrateUser(bodyDoc(), doc); }, "POST",
                   "/ModifyIntegrateUser", [] { return bodyDoc().GetDoc(); }},
        CommandRow{"GetBitRateLists", [](DeviceApi& a) { return a.getBitRateLists(1, "1920x1080", "h264", doc); },
                   "POST", "/GetBitRateLists",
                   [] { return std::string("streamId=1&resolution=1920x1080&encodeType=h264"); }},
        CommandRow{"ImportSetting", [](DeviceApi& a) { return a.importSetting(simtest::binaryBlob(5000), doc); },
                   "POST", "/ImportSetting", [] { return simtest::binaryBlob(5000); }},
        CommandRow{"ExportSetting",
                   [](DeviceApi& a) {
                     std::string out;
                     return a.exportSetting(out);
                   },
                   "GET", "/ExportSetting", nullptr},
        CommandRow{"LoadDefault", [](DeviceApi& a) { return a.loadDefault(doc); }, "POST", "/LoadDefault",
                   [] { return DeviceApi::loadDefaultRequest(); }},
        CommandRow{"GetHardwareResetStatus", [](DeviceApi& a) { return a.getHardwareResetStatus(doc); }, "GET",
                   "/GetHardwareResetStatus", nullptr},
        CommandRow{"SetIlluminationMode", [](DeviceApi& a) { return a.setIlluminationMode("auto", doc); }, "POST",
                   "/SetImageConfig", [] { return DeviceApi::imageModeRequest("illumination", "auto"); }},
        CommandRow{"SetIRCutMode", [](DeviceApi& a) { return a.setIRCutMode("night", doc); }, "POST", "/SetImageConfig",
                   [] { return DeviceApi::imageModeRequest("IRCutMode", "night"); }}),
    [](const ::testing::TestParamInfo<CommandRow>& row) { return std::string(row.param.name); });

TEST(DeviceApiRequestTest, BuildsTheFixedRequests) {
  const std::string header = DeviceApi::xmlHeader;
  EXPECT_EQ(header, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n");
  // Whole texts are compared, so element order and attributes count. The namespace and time server
  // are spliced in from their getters because app.ini can change them.
  EXPECT_EQ(DeviceApi::dateAndTimeRequest("2024-05-06 07:08:09"),
            header + "<config version=\"1.0\" xmlns=\"" + DeviceApi::xmlNamespace() +
                "\"><types><synchronizeType><enum>manually</enum><enum>NTP</enum><enum>PC</enum></synchronizeType>"
                "</types><time><synchronizeInfo><type type=\"synchronizeType\">PC</type>"
                "<ntpServer type=\"string\" maxLen=\"127\">" +
                DeviceApi::ntpServer() +
                "</ntpServer><ntpSyncInterval type=\"uint32\" max=\"10080\" min=\"30\">1440</ntpSyncInterval>"
                "<currentTime type=\"string\">2024-05-06 07:08:09</currentTime></synchronizeInfo></time></config>");
  // The two modes nest differently: illumination gets an inner illuminationMode element, while
  // IRCutMode holds its value directly.
  EXPECT_EQ(DeviceApi::imageModeRequest("illumination", "smart"),
            header +
                "<config><image><illumination><illuminationMode>smart</illuminationMode></illumination></image>"
                "<cfgFile>normal</cfgFile></config>");
  EXPECT_EQ(DeviceApi::imageModeRequest("IRCutMode", "night"),
            header + "<config><image><IRCutMode>night</IRCutMode></image><cfgFile>normal</cfgFile></config>");
  EXPECT_EQ(DeviceApi::loadDefaultRequest(), header + "<config><LoadDefKeepItem/></config>");
  EXPECT_EQ(DeviceApi::xmlNamespace(), "http://www.example.com/ver10");
}

TEST_F(DeviceApiTest, ReadsTheHardwareResetStatusOn200Only) {
  const auto device = addDevice(0);
  // A marker value: the 200 has to replace it and the 500 has to leave it, so a caller keeps its
  // old value on such a reply.
  std::string resetStatus = "before";
  EXPECT_EQ(apiFor(device)->getHardwareResetStatus(resetStatus), 200);
  EXPECT_EQ(resetStatus, "normal");
  device->setFaults(faults([](SimFaults& f) { f.forcedStatus = 500; }));
  resetStatus = "before";
  EXPECT_EQ(apiFor(device)->getHardwareResetStatus(resetStatus), 500);
  EXPECT_EQ(resetStatus, "before");
}

TEST_F(DeviceApiTest, ExportedConfigurationRoundTripsByteForByte) {
  const auto device = addDevice(0);
  const std::string blob = simtest::binaryBlob(64 * 1024);
  CMarkupSTL reply;
  // Each command gets an api of its own, so the bytes can come back only through what the device
  // stored.
  ASSERT_EQ(apiFor(device)->importSetting(blob, reply), 200);
  std::string exported;
  ASSERT_EQ(apiFor(device)->exportSetting(exported), 200);
  EXPECT_TRUE(exported == blob);
}

// ---- The log ----------------------------------------------------------------------------

TEST_F(DeviceApiTest, LogsEveryExchangeWithItsFigures) {
  const auto device = addDevice(0);
  // A 2000-character name makes the reply longer than the log's limit; with a short reply the size
  // check below would pass without any cut.
  device->setSetting("DeviceInfo", std::string(DeviceApi::xmlHeader) + "<config><deviceInfo><deviceName>" +
                                       std::string(2000, 'n') + "</deviceName></deviceInfo></config>");
  LogCapture log;
  CMarkupSTL reply;
  ASSERT_EQ(apiFor(device)->getXml("GetDeviceInfo", reply), 200);
  ASSERT_EQ(apiFor(device)->postXml("SetDateAndTime", "<config/>", reply), 200);
  const auto lines = log.lines();
  // The device uses Digest, so each command takes two HTTP requests, yet it makes one log entry.
  // An entry spans several text lines, and lines() counts entries.
  ASSERT_EQ(lines.size(), 2u) << log.text();
  const std::regex get(R"(DeviceApi::exchange: get succeed, api: GetDeviceInfo, httpStatus: 200, ip: )" +
                       device->address() + ":" + std::to_string(device->httpPort()) + ", mac: " + device->mac() +
                       R"(, time: \d+, responseData:\n<\?xml)");
  EXPECT_TRUE(std::regex_search(lines[0], get)) << lines[0];
  // The reply is cut to 500 characters.
  EXPECT_LT(lines[0].size(), 800u);
  EXPECT_NE(lines[1].find("post succeed, api: SetDateAndTime, httpStatus: 200"), std::string::npos);
  EXPECT_NE(lines[1].find("data:\n<config/>\nresponseData:\n"), std::string::npos);
}

TEST_F(DeviceApiTest, LogFlagOffWritesNoExchangeLines) {
  const auto device = addDevice(0);
  LogCapture log;
  auto api = apiFor(device);
  // With the flag on, a success, a missing answer and an empty command each write to the log. It
  // is read once at the end, so a line from any of the three calls fails the test.
  api->setLog(false);
  std::string reply;
  EXPECT_EQ(api->get("GetDeviceInfo", reply), 200);
  device->setFaults(faults([](SimFaults& f) { f.silent = true; }));
  EXPECT_EQ(api->get("GetDeviceInfo", reply), -1);
  EXPECT_EQ(api->get("", reply), -1);
  EXPECT_EQ(log.text(), "");
}

TEST_F(DeviceApiTest, LogHoldsNoSecretAfterThePasswordAndConfigurationCommands) {
  const auto device = addDevice(0);
  // Copied before the change, since the device hands out the new password afterwards.
  const std::string oldPassword = device->password();
  const std::string newPassword = "Brand-New-Secret-42";
  const std::string configMarker = "config-file-secret-7731";
  const std::string answer = "Answer-Marker-5519";
  LogCapture log;

  auto api = apiFor(device);
  CMarkupSTL reply;
  ASSERT_EQ(api->modifyPassword(passwordRequest(oldPassword, newPassword), reply), 200);
  EXPECT_EQ(device->password(), newPassword);
  // The device now wants the new password.
  EXPECT_EQ(api->getXml("GetDeviceInfo", reply), 401);
  api->setPassword(newPassword);
  ASSERT_EQ(api->importSetting("[config]\nkey=" + configMarker + "\n", reply), 200);
  std::string exported;
  ASSERT_EQ(api->exportSetting(exported), 200);
  // Proves that the marker really was in the reply; otherwise its absence from the log would show
  // nothing.
  EXPECT_NE(exported.find(configMarker), std::string::npos);
  const std::string questions =
      std::string(DeviceApi::xmlHeader) +
      "<config><securityQuestion><question><item><questionID>1</questionID><answer><![CDATA[" + answer +
      "]]></answer></item></question></securityQuestion></config>";
  ASSERT_EQ(api->postXml("SetSecurityQuestion", questions, reply), 200);
  ASSERT_EQ(api->getXml("GetSecurityQuestion", reply), 200);
  // This request carries the password as plain text, where ModifyPassword sent it in base64.
  ASSERT_EQ(api->modifyIntegrateUser("<config><user><item><userName>onvif</userName><password>" + newPassword +
                                         "</password></item></user></config>",
                                     reply),
            200);

  const std::string text = log.text();
  // These two checks come first because the search below would also pass on an empty log.
  EXPECT_NE(text.find("post succeed, api: ModifyPassword"), std::string::npos) << text;
  EXPECT_NE(text.find("<redacted, "), std::string::npos);
  for (const std::string& secret :
       {oldPassword, newPassword, base64(oldPassword), base64(newPassword), configMarker, answer})
    EXPECT_EQ(text.find(secret), std::string::npos) << "leaked: " << secret << "\n" << text;
}

}  // namespace
