// The framed protocol against a scripted device on the far end of a socket pair: creation and
// version codes, the reply dispatcher, every request's reply and refusal, malformed replies,
// deadlines, link loss, links without a receive thread, per-device state, streams, upgrade
// progress.
#include <fcntl.h>
#include <gtest/gtest.h>

#include <functional>
#include <future>
#include <thread>

#include "FramedTestSupport.h"

namespace {

using namespace std::chrono_literals;
using namespace SimFramedCodec;
using framedtest::Recorder;
using framedtest::Request;
using framedtest::ScriptedPeer;
using Clock = std::chrono::steady_clock;

NetDeviceTimeouts slowTimeouts() {
  NetDeviceTimeouts slow = framedtest::quickTimeouts();
  slow.pollMs = slow.replyMs = slow.recordMs = slow.activateMs = slow.qrMs = 20000;
  return slow;
}

std::chrono::milliseconds since(Clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
}

// A device on one end of a socket pair, the scripted peer on the other.
struct ScriptedDevice {
  ScriptedPeer peer;
  Recorder recorder;
  SimDeviceConfig config;
  std::unique_ptr<CNetDVSDevice> device;  // last: destroyed before the peer and the recorder

  // Logged in (the peer answering the login) when asked.
  CNetDVSDevice& make(bool login = true, SimDeviceConfig c = {}) {
    config = c;
    const auto hello = framedtest::helloBytes(config);
    int error = -1;
    device =
        CNetDVSDevice::CreateServerObjectFromSocket(peer.takeOurs(), hello, &Recorder::callback, &recorder, &error);
    EXPECT_EQ(error, kNetOk);
    if (!device) throw std::runtime_error("no device");
    if (login) {
      auto answer = std::async(std::launch::async, [&] {
        const Request r = peer.expect(0x101);
        peer.say(0x1000101, loginReply(config));
        return r.id;
      });
      EXPECT_EQ(device->Login("admin", "Secret-12", nullptr, false), kNetOk);
      EXPECT_EQ(answer.get(), 0x101u);
      EXPECT_TRUE(device->IsReceiving());
      EXPECT_EQ(device->GetLinkState(), kNetOk);
    }
    return *device;
  }
};

class ScriptedDeviceTest : public ::testing::Test {
 protected:
  void SetUp() override { framedtest::useQuickSettings(); }
  CNetDVSDevice& make(bool login = true) { return script_.make(login); }

  ScriptedDevice script_;
  ScriptedPeer& peer_ = script_.peer;
  Recorder& recorder_ = script_.recorder;
  SimDeviceConfig& config_ = script_.config;
};

// ---- creation -----------------------------------------------------------------------------

TEST(NetDeviceCreateTest, VersionDecidesAndARefusedSocketStaysTheCallers) {
  framedtest::useQuickSettings();
  struct Row {
    std::uint32_t version;
    bool ex;
    int error;
  };
  for (const Row& row : {Row{2, false, 13}, Row{3, false, 0}, Row{4, false, 14}, Row{1, true, 13}, Row{3, true, 0},
                         Row{4, true, 0}, Row{9, true, 0}}) {
    ScriptedPeer peer;
    SimDeviceConfig config;
    config.protocolVersion = row.version;
    config.encryptType = 0x10000;
    const auto hello = framedtest::helloBytes(config);
    const int socket = peer.takeOurs();
    int error = -1;
    auto device = row.ex ? CNetDVSDevice::CreateServerObjectFromSocketEx(socket, hello, nullptr, nullptr, &error)
                         : CNetDVSDevice::CreateServerObjectFromSocket(socket, hello, nullptr, nullptr, &error);
    EXPECT_EQ(error, row.error) << row.version << " ex " << row.ex;
    EXPECT_EQ(device != nullptr, row.error == 0);
    if (device) {
      EXPECT_EQ(device->Greeting().protocolVersion, row.version);
      // Newer devices log in without the login cipher.
      EXPECT_EQ(device->Greeting().encryptType, row.version > 3 ? 0u : 0x10000u);
      EXPECT_EQ(device->GetLinkState(), kNetLinkFailure);  // not logged in yet
    } else {
      EXPECT_GE(fcntl(socket, F_GETFD), 0) << "the refused socket was closed";
      ::close(socket);
    }
  }
}

TEST(NetDeviceCreateTest, PictureTableStartsAt128) {
  framedtest::useQuickSettings();
  ScriptedPeer peer;
  const auto hello = framedtest::helloBytes({});
  int error = -1;
  auto device = CNetDVSDevice::CreateServerObjectFromSocket(peer.takeOurs(), hello, nullptr, nullptr, &error);
  ASSERT_TRUE(device);
  CNetDevice::PictureTable table{};
  EXPECT_EQ(device->GetPictureTable(table), 0);
  for (std::uint8_t b : table) ASSERT_EQ(b, 128);
}

// ---- requests and their replies ---------------------------------------------------------

struct ReplyRow {
  const char* name;
  std::uint32_t request;  // what the program must send
  std::uint32_t reply;    // 0: the peer answers nothing
  std::string data;
  std::uint32_t status;
  std::function<int(CNetDVSDevice&, std::string&)> call;
  int result;
  std::string out;
  std::string sent = "*";     // the request's data, "*" for any
  bool droppedReply = false;  // the reply is unusable: the wait runs to its deadline
};

std::string toText(std::uint32_t value) { return std::to_string(value); }

const std::vector<ReplyRow>& replyRows() {
  const auto deviceData = [](int capacity) {
    return [capacity](CNetDVSDevice& d, std::string& out) {
      std::string buffer(static_cast<std::size_t>(capacity), '\0');
      int length = capacity;
      const int r = d.GetDeviceData(buffer.data(), &length);
      out = r == 0 ? buffer.substr(0, static_cast<std::size_t>(length)) : "length " + std::to_string(length);
      return r;
    };
  };
  const auto readConfig = [](CNetDVSDevice& d, std::string& out) {
    std::vector<std::uint8_t> reply;
    const int r = d.ReadConfigItems("q", 1, reply);
    out.assign(reply.begin(), reply.end());
    return r;
  };
  const auto value30D = [](CNetDVSDevice& d, std::string& out) {
    int value = 0;
    const int r = d.QueryValue30D(&value);
    out = std::to_string(value);
    return r;
  };
  const auto record = [](CNetDVSDevice& d, std::string& out) {
    CNetDevice::DeviceRecord rec{};
    const int r = d.GetDeviceRecord(rec);
    out.assign(reinterpret_cast<const char*>(rec.data()), 6);
    return r;
  };
  const auto data401 = [](int capacity) {
    return [capacity](CNetDVSDevice& d, std::string& out) {
      std::string buffer(static_cast<std::size_t>(capacity), '\0');
      int length = capacity;
      const int r = d.RequestData401(5, buffer.data(), &length);
      out =
          length <= capacity ? buffer.substr(0, static_cast<std::size_t>(length)) : "length " + std::to_string(length);
      return r;
    };
  };
  const auto activate = [](CNetDVSDevice& d, std::string&) { return d.ActivateDevice("New-Pass-9", 10); };
  const auto qr = [](CNetDVSDevice& d, std::string& out) {
    std::uint32_t result = 0;
    const int r = d.SetQrCode("QR-TEXT", 7, &result);
    out = toText(result);
    return r;
  };
  const auto apiEx = [](CNetDVSDevice& d, std::string& out) {
    return d.RequestApiEx("GetDeviceInfo", 13, out, "<config/>", 9);
  };
  const auto dvrReply = [](std::function<int(CNetDVSDevice&, std::vector<std::uint8_t>&)> f) {
    return [f](CNetDVSDevice& d, std::string& out) {
      std::vector<std::uint8_t> reply;
      const int r = f(d, reply);
      out = reply.size() >= 4 ? toText(get32(std::string(reply.begin(), reply.end()), 0)) : "";
      return r;
    };
  };
  std::string apiSent(64, '\0');
  apiSent.replace(0, 13, "GetDeviceInfo");
  apiSent += "<config/>";
  std::string activateSent = word(10) + "New-Pass-9";
  activateSent.resize(68, '\0');
  std::string recordData = "RECORD";
  recordData.resize(260, 'r');
  static const std::vector<ReplyRow> rows = {
      {"deviceData", 0x405, 0x1000405, "abc", 0, deviceData(16), 0, "abc", ""},
      {"deviceDataRefused6", 0x405, 0x1000402, word(0) + word(0) + word(6), 0, deviceData(16), 3, "length 16"},
      {"deviceDataRefused5", 0x405, 0x1000402, word(0) + word(0) + word(5), 0, deviceData(16), 2, "length 16"},
      {"deviceDataRefusedOther", 0x405, 0x1000402, word(0) + word(0) + word(9), 0, deviceData(16), 4, "length 16"},
      // The caller's buffer bounds the copy.
      {"deviceDataTooLarge", 0x405, 0x1000405, "abcdef", 0, deviceData(2), 4, "length 6"},
      {"readConfig", 0x407, 0x1000401, "cfg", 0, readConfig, 0, "cfg", "q"},
      {"readConfigRefusalEndsTheWait", 0x407, 0x1000402, word(0) + word(0) + word(6), 0, readConfig, 4, ""},
      {"channelData", 0x208, 0x1000401, "ch", 0,
       [](CNetDVSDevice& d, std::string& out) {
         std::vector<std::uint8_t> reply;
         const int r = d.GetChannelData(reply);
         out.assign(reply.begin(), reply.end());
         return r;
       },
       0, "ch"},
      {"value30D", 0x30D, 0x1000302, word(77), 0, value30D, 0, "77"},
      {"value30DRefused", 0x30D, 0x1000402, word(0) + word(0) + word(1), 0, value30D, 4, "0"},
      {"checkUpgrade", 0x505, 0x1000507, "", 0, [](CNetDVSDevice& d, std::string&) { return d.CheckUpgrade(); }, 0, ""},
      {"checkUpgradeRefused", 0x505, 0x1000508, "", 0, [](CNetDVSDevice& d, std::string&) { return d.CheckUpgrade(); },
       15, ""},
      {"startTalk", 0x701, 0x1000701, "", 0, [](CNetDVSDevice& d, std::string&) { return d.StartTalk(); }, 0, ""},
      {"startTalkRefused", 0x701, 0x1000702, "", 0, [](CNetDVSDevice& d, std::string&) { return d.StartTalk(); }, 12,
       ""},
      {"record", 0x206, 0x1000201, recordData, 0, record, 0, "RECORD"},
      {"recordRefused", 0x206, 0x1000402, word(0) + word(0) + word(1), 0, record, 4, std::string(6, '\0')},
      {"recordTooShort", 0x206, 0x1000201, "RECORD", 0, record, 4, std::string(6, '\0'), "*", true},
      {"valueD04", 0xD04, 0x100020A, word(5), 0,
       [](CNetDVSDevice& d, std::string& out) {
         std::uint32_t v = 0;
         const int r = d.RequestD04(&v);
         out = toText(v);
         return r;
       },
       0, "5"},
      {"data401", 0x401, 0x1000406, "ev", 0, data401(8), 0, "ev"},
      {"data401A01", 0x401, 0x1000A01, "a1", 0, data401(8), 0, "a1"},
      {"data401A02", 0x401, 0x1000A02, "a2", 0, data401(8), 0, "a2"},
      {"data401TooSmall", 0x401, 0x1000406, "long", 0, data401(1), 0, "length 4"},
      {"data401Refused", 0x401, 0x1000402, word(0) + word(0) + word(1), 0, data401(8), 4, std::string(8, '\0')},
      {"upgradeMode", 0xA06, 0x1000A06, word(1), 0, [](CNetDVSDevice& d, std::string&) { return d.SetUpgradeMode(1); },
       0, "", word(1)},
      {"upgradeModeRefused", 0xA06, 0x1000A06, word(0), 0,
       [](CNetDVSDevice& d, std::string&) { return d.SetUpgradeMode(2); }, 15, "", word(2)},
      {"activate", 0x213, 0x1000211, word(0), 0, activate, 0, "", activateSent},
      {"activateRefused", 0x213, 0x1000211, word(1), 0, activate, 15, ""},
      {"qr214", 0x212, 0x1000214, word(9), 0, qr, 0, "9", "QR-TEXT"},
      {"qr20F", 0x212, 0x100020F, word(4), 0, qr, 0, "4"},
      {"qrRefused", 0x212, 0x1000508, "", 0, qr, 15, "0"},
      {"apiEx", 0x411, 0x100040F, "HTTP/1.1 200 OK\r\n\r\n<config/>", 0, apiEx, 0, "HTTP/1.1 200 OK\r\n\r\n<config/>",
       apiSent},
      {"apiEx401", 0x411, 0x100040F, "HTTP/1.1 401 Unauthorized\r\n\r\n", 0, apiEx, 4,
       "HTTP/1.1 401 Unauthorized\r\n\r\n"},
      {"apiExHeaderStatus", 0x411, 0x100040F, "HTTP/1.1 200 OK\r\n\r\n", 1, apiEx, 4, ""},
      {"apiWithoutBody", 0x411, 0x100040F, "HTTP/1.1 200 OK\r\n\r\n", 0,
       [](CNetDVSDevice& d, std::string& out) { return d.RequestApiEx("GetUsers", 8, out, nullptr, 0); }, 0,
       "HTTP/1.1 200 OK\r\n\r\n", std::string("GetUsers") + std::string(56, '\0') + "GetUsers"},
      {"api", 0x411, 0x100040F, "HTTP/1.1 200 OK\r\n", 0,
       [apiSent](CNetDVSDevice& d, std::string&) {
         return d.RequestApi(apiSent.data(), static_cast<int>(apiSent.size()));
       },
       0, "", apiSent},
      {"record40E", 0x40E, 0x100040E, std::string(170, 'R'), 0,
       [](CNetDVSDevice& d, std::string& out) {
         std::vector<std::uint8_t> rec;
         const int r = d.GetRecord40E(rec);
         out = std::to_string(rec.size());
         return r;
       },
       0, "160"},
      {"record40EShort", 0x40E, 0x100040E, "R", 0,
       [](CNetDVSDevice& d, std::string& out) {
         std::vector<std::uint8_t> rec;
         const int r = d.GetRecord40E(rec);
         out = std::to_string(rec.size());
         return r;
       },
       4, "0"},
      {"requestD01", 0xD01, 0x1000D02, word(3), 0,
       [](CNetDVSDevice& d, std::string& out) {
         std::uint32_t w = 0;
         const int r = d.RequestD01("ab", 2, &w);
         out = toText(w);
         return r;
       },
       0, "3", "ab"},
      {"dvrStart", 0xA01, 0xA0001, word(0), 0,
       dvrReply([](CNetDVSDevice& d, std::vector<std::uint8_t>& r) { return d.DvrStartUpgrade(r); }), 0,
       toText(0xA0001), ""},
      {"dvrQuery", 0xA05, 0xA0004, word(100), 0,
       dvrReply([](CNetDVSDevice& d, std::vector<std::uint8_t>& r) { return d.DvrQueryUpgrade(r); }), 0,
       toText(0xA0004), ""},
      {"dvrData", 0xA02, 0xA0003, word(21), 0, dvrReply([](CNetDVSDevice& d, std::vector<std::uint8_t>& r) {
         const std::string packet = message(0xA02, word(100) + word(1) + word(3) + "fw!");
         return d.DvrSendUpgradeData(packet.data(), static_cast<int>(packet.size()), r);
       }),
       0, toText(0xA0003), word(100) + word(1) + word(3) + "fw!"},
  };
  return rows;
}

class ReplyTest : public ScriptedDeviceTest, public ::testing::WithParamInterface<ReplyRow> {};

TEST_P(ReplyTest, SendsTheRequestAndReadsItsReply) {
  const ReplyRow& row = GetParam();
  for (bool receiveThread : {true, false}) {
    SCOPED_TRACE(receiveThread ? "with a receive thread" : "read by the caller");
    ScriptedDevice script;
    CNetDVSDevice& device = script.make(receiveThread);
    // Long deadlines, so that an answered request is told apart from one that ran out of time.
    if (!row.droppedReply) device.SetTimeouts(slowTimeouts());
    std::string out;
    const auto start = Clock::now();
    auto call = std::async(std::launch::async, [&] { return row.call(device, out); });
    const Request sent = script.peer.expect(row.request);
    ASSERT_EQ(sent.id, row.request);
    if (row.sent != "*") {
      EXPECT_EQ(sent.data, row.sent);
    }
    script.peer.say(row.reply, row.data, row.status);
    ASSERT_EQ(call.wait_for(5s), std::future_status::ready);
    EXPECT_EQ(call.get(), row.result);
    EXPECT_EQ(out, row.out);
    // A refusal or a reply ends the wait at once, never at the deadline.
    if (!row.droppedReply) {
      EXPECT_LT(since(start), 5000ms);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Requests, ReplyTest, ::testing::ValuesIn(replyRows()),
                         [](const auto& row) { return std::string(row.param.name); });

// ---- the dispatcher's effects without a request -------------------------------------------

struct EffectRow {
  const char* name;
  std::uint32_t id;
  std::string data;
  std::function<bool(CNetDVSDevice&, const Recorder&)> seen;
};

class DispatchTest : public ScriptedDeviceTest, public ::testing::WithParamInterface<EffectRow> {};

TEST_P(DispatchTest, TakesTheMessage) {
  const EffectRow& row = GetParam();
  CNetDVSDevice& device = make();
  peer_.say(row.id, row.data);
  EXPECT_TRUE(testsupport::waitFor([&] { return row.seen(device, recorder_); }, 3s));
}

bool callbackWith(const Recorder& r, int kind, const std::string& data) {
  for (const auto& e : r.ofKind(kind))
    if (e.data == data && e.length == static_cast<int>(data.size())) return true;
  return false;
}

bool pictureIs(CNetDVSDevice& d, std::array<std::uint8_t, 5> channel0) {
  CNetDevice::PictureTable table{};
  d.GetPictureTable(table);
  return std::equal(channel0.begin(), channel0.end(), table.begin()) && table[5] == 128;
}

INSTANTIATE_TEST_SUITE_P(
    Effects, DispatchTest,
    ::testing::Values(
        EffectRow{"data103", 0x1000103, "xyz",
                  [](CNetDVSDevice&, const Recorder& r) { return callbackWith(r, 4, "xyz"); }},
        EffectRow{"dataC03", 0x1000C03, "c3",
                  [](CNetDVSDevice&, const Recorder& r) { return callbackWith(r, 5, "c3"); }},
        EffectRow{"alarmB01", 0x1000B01, word(1) + word(2),
                  [](CNetDVSDevice&, const Recorder& r) { return callbackWith(r, 2, word(128) + word(1) + word(2)); }},
        EffectRow{"alarmB02", 0x1000B02, word(3) + word(4),
                  [](CNetDVSDevice&, const Recorder& r) { return callbackWith(r, 2, word(64) + word(3) + word(4)); }},
        // Words 0, 1, 3 and 2 give the values of types 0, 1, 3 and 2; the byte order is 0, 1, 3, 2, 4.
        EffectRow{"picture", 0x1000301, word(10) + word(20) + word(30) + word(40),
                  [](CNetDVSDevice& d, const Recorder&) {
                    return pictureIs(d, {10, 20, 40, 30, 128});
                  }},
        EffectRow{"percent506", 0x1000506, word(42),
                  [](CNetDVSDevice& d, const Recorder&) { return d.GetUpgradePercent() == 42; }},
        EffectRow{"percentA04", 0x1000A04, word(43),
                  [](CNetDVSDevice& d, const Recorder&) { return d.GetUpgradePercent() == 43; }},
        EffectRow{"percent802", 0x1000802, word(44),
                  [](CNetDVSDevice& d, const Recorder&) { return d.GetUpgradePercent() == 44; }},
        EffectRow{"reset504", 0x1000504, "",
                  [](CNetDVSDevice& d, const Recorder&) { return d.GetUpgradePercent() == 0; }},
        EffectRow{"reset505", 0x1000505, "",
                  [](CNetDVSDevice& d, const Recorder&) { return d.GetUpgradePercent() == 0; }},
        EffectRow{"errorA03Is20", 0x1000A03, word(1),
                  [](CNetDVSDevice& d, const Recorder&) { return d.GetUpgradeError() == 20; }},
        EffectRow{"error801Is22", 0x1000801, word(22),
                  [](CNetDVSDevice& d, const Recorder&) { return d.GetUpgradeError() == 22; }},
        EffectRow{"errorOtherIs8", 0x1000A03, word(5),
                  [](CNetDVSDevice& d, const Recorder&) { return d.GetUpgradeError() == 8; }}),
    [](const auto& row) { return std::string(row.param.name); });

// ---- malformed messages -------------------------------------------------------------------

TEST_F(ScriptedDeviceTest, DropsMessagesWhoseLengthsDisagreeOrAreTooShort) {
  CNetDVSDevice& device = make();
  std::string longer = message(0x1000A04, word(50));
  put32(longer, 12, 12);  // announces more than it carries
  peer_.sayRaw(linkFrame(longer));
  std::string shorter = message(0x1000A04, word(51) + "xx");
  put32(shorter, 12, 4);
  peer_.sayRaw(linkFrame(shorter));
  peer_.sayRaw(linkFrame("short"));         // no command header at all
  peer_.say(0x1000A04, "\x07");             // a word cut short
  peer_.say(0x1000B01, word(1));            // an alarm without its second word
  peer_.say(0x1000301, word(1) + word(2));  // a picture reply without its last words
  peer_.say(0x1000A04, word(52));           // the link is still good
  ASSERT_TRUE(testsupport::waitFor([&] { return device.GetUpgradePercent() == 52; }, 3s));
  EXPECT_TRUE(recorder_.ofKind(kNetEventAlarm).empty());
  CNetDevice::PictureTable table{};
  device.GetPictureTable(table);
  EXPECT_EQ(table[0], 128);
}

TEST_F(ScriptedDeviceTest, AStrayReplyOfAnotherRequestDoesNotEndTheWait) {
  CNetDVSDevice& device = make();
  device.SetTimeouts(slowTimeouts());
  char buffer[16] = {};
  int length = sizeof buffer;
  auto call = std::async(std::launch::async, [&] { return device.GetDeviceData(buffer, &length); });
  peer_.expect(0x405);
  peer_.say(0x1000302, word(1));  // late answer to a query that gave up
  peer_.say(0x1000507, "");
  peer_.say(0x1000A06, word(1));
  EXPECT_EQ(call.wait_for(300ms), std::future_status::timeout);
  peer_.say(0x1000405, "mine");
  ASSERT_EQ(call.wait_for(5s), std::future_status::ready);
  EXPECT_EQ(call.get(), kNetOk);
  EXPECT_EQ(std::string(buffer, static_cast<std::size_t>(length)), "mine");
}

TEST_F(ScriptedDeviceTest, LoginOnlyEndsOnALoginReply) {
  CNetDVSDevice& device = make(false);
  auto answer = std::async(std::launch::async, [&] {
    peer_.expect(0x101);
    peer_.say(0x1000B01, word(1) + word(2));  // something else first
    peer_.say(0x1000405, "stray");
    peer_.sayRaw(heartbeat());
    peer_.say(0x1000101, loginReply(config_));
  });
  NET_LOGIN_INFO info;
  EXPECT_EQ(device.Login("admin", "Secret-12", &info, false), kNetOk);
  answer.get();
  EXPECT_EQ(info.word92, 0x92u);
  EXPECT_EQ(device.GetLinkState(), kNetOk);
  // What came before the reply was dispatched, not taken for it.
  EXPECT_TRUE(recorder_.waitForKind(kNetEventAlarm, 1));
}

struct LoginFaultRow {
  const char* name;
  std::function<void(ScriptedPeer&)> answer;
  int result;
};

class LoginFaultTest : public ScriptedDeviceTest, public ::testing::WithParamInterface<LoginFaultRow> {};

TEST_P(LoginFaultTest, FailsWithinTheDeadline) {
  CNetDVSDevice& device = make(false);
  auto answer = std::async(std::launch::async, [&] {
    peer_.expect(0x101);
    GetParam().answer(peer_);
  });
  const auto start = Clock::now();
  EXPECT_EQ(device.Login("admin", "Secret-12", nullptr, false), GetParam().result);
  EXPECT_LT(since(start), 3000ms);
  answer.get();
  EXPECT_EQ(device.GetLinkState(), kNetLinkFailure);
  EXPECT_FALSE(device.IsReceiving());
}

INSTANTIATE_TEST_SUITE_P(
    Faults, LoginFaultTest,
    ::testing::Values(LoginFaultRow{"silence", [](ScriptedPeer&) {}, 4},
                      LoginFaultRow{"otherMessagesOnly",
                                    [](ScriptedPeer& p) {
                                      p.say(0x1000405, "x");
                                      p.say(0x1000B01, word(1) + word(2));
                                    },
                                    4},
                      LoginFaultRow{"replyTooShort", [](ScriptedPeer& p) { p.say(0x1000101, std::string(50, '\1')); },
                                    4},
                      LoginFaultRow{"refusalWithoutCode", [](ScriptedPeer& p) { p.say(0x1000102, "\2"); }, 4},
                      LoginFaultRow{"refusal", [](ScriptedPeer& p) { p.say(0x1000102, word(2)); }, 1},
                      LoginFaultRow{"refusal13", [](ScriptedPeer& p) { p.say(0x1000102, word(13)); }, 5},
                      LoginFaultRow{"closed", [](ScriptedPeer& p) { p.closePeer(); }, 4}),
    [](const auto& row) { return std::string(row.param.name); });

// ---- deadlines, link loss -----------------------------------------------------------------

struct DeadlineRow {
  const char* name;
  std::function<int(CNetDVSDevice&)> call;
  int result;
};

class DeadlineTest : public ScriptedDeviceTest, public ::testing::WithParamInterface<DeadlineRow> {};

TEST_P(DeadlineTest, ASilentDeviceCannotHangTheCaller) {
  CNetDVSDevice& device = make();
  const auto start = Clock::now();
  EXPECT_EQ(GetParam().call(device), GetParam().result);
  EXPECT_LT(since(start), 4000ms);
  EXPECT_GE(since(start), 900ms);
}

TEST_P(DeadlineTest, LinkLossEndsTheWaitAtOnce) {
  CNetDVSDevice& device = make();
  device.SetTimeouts(slowTimeouts());
  const auto start = Clock::now();
  auto call = std::async(std::launch::async, [&] { return GetParam().call(device); });
  // The link goes while the call waits for its answer: once its request is at the device.
  ASSERT_NE(peer_.next().id, 0u) << "the call sent nothing to wait for";
  EXPECT_EQ(call.wait_for(0ms), std::future_status::timeout);
  peer_.closePeer();
  ASSERT_EQ(call.wait_for(8s), std::future_status::ready);
  EXPECT_EQ(call.get(), kNetLinkFailure);
  EXPECT_LT(since(start), 8000ms);
  EXPECT_TRUE(recorder_.waitForKind(kNetEventLinkLost, 1));
  EXPECT_EQ(device.GetLinkState(), kNetLinkFailure);
}

INSTANTIATE_TEST_SUITE_P(
    Waits, DeadlineTest,
    ::testing::Values(DeadlineRow{"deviceData",
                                  [](CNetDVSDevice& d) {
                                    char b[8];
                                    int n = 8;
                                    return d.GetDeviceData(b, &n);
                                  },
                                  18},
                      DeadlineRow{"readConfig",
                                  [](CNetDVSDevice& d) {
                                    std::vector<std::uint8_t> r;
                                    return d.ReadConfigItems("x", 1, r);
                                  },
                                  18},
                      DeadlineRow{"channelData",
                                  [](CNetDVSDevice& d) {
                                    std::vector<std::uint8_t> r;
                                    return d.GetChannelData(r);
                                  },
                                  18},
                      DeadlineRow{"value30D",
                                  [](CNetDVSDevice& d) {
                                    int v;
                                    return d.QueryValue30D(&v);
                                  },
                                  18},
                      DeadlineRow{"checkUpgrade", [](CNetDVSDevice& d) { return d.CheckUpgrade(); }, 18},
                      DeadlineRow{"startTalk", [](CNetDVSDevice& d) { return d.StartTalk(); }, 18},
                      DeadlineRow{"record",
                                  [](CNetDVSDevice& d) {
                                    CNetDevice::DeviceRecord r;
                                    return d.GetDeviceRecord(r);
                                  },
                                  4},
                      DeadlineRow{"data401", [](CNetDVSDevice& d) { return d.TriggerData401(1); }, 4},
                      DeadlineRow{"valueD04",
                                  [](CNetDVSDevice& d) {
                                    std::uint32_t v;
                                    return d.RequestD04(&v);
                                  },
                                  4},
                      DeadlineRow{"apiEx",
                                  [](CNetDVSDevice& d) {
                                    std::string r;
                                    return d.RequestApiEx("GetUsers", 8, r, nullptr, 0);
                                  },
                                  4},
                      DeadlineRow{"activate", [](CNetDVSDevice& d) { return d.ActivateDevice("x", 1); }, 18},
                      DeadlineRow{"upgradeMode", [](CNetDVSDevice& d) { return d.SetUpgradeMode(1); }, 18},
                      DeadlineRow{"qr",
                                  [](CNetDVSDevice& d) {
                                    std::uint32_t v;
                                    return d.SetQrCode("q", 1, &v);
                                  },
                                  15},
                      DeadlineRow{"record40E",
                                  [](CNetDVSDevice& d) {
                                    std::vector<std::uint8_t> r;
                                    return d.GetRecord40E(r);
                                  },
                                  4},
                      DeadlineRow{"dvrStart",
                                  [](CNetDVSDevice& d) {
                                    std::vector<std::uint8_t> r;
                                    return d.DvrStartUpgrade(r);
                                  },
                                  4}),
    [](const auto& row) { return std::string(row.param.name); });

// ---- links without a receive thread -------------------------------------------------------

TEST_F(ScriptedDeviceTest, ActivationWithoutAReceiveThreadReadsItsOwnReply) {
  CNetDVSDevice& device = make(false);
  ASSERT_FALSE(device.IsReceiving());
  auto answer = std::async(std::launch::async, [&] {
    const Request r = peer_.expect(0x213);
    peer_.say(0x1000B02, word(5) + word(6));  // read on the way and dispatched
    peer_.say(0x1000211, word(0));
    return r.data;
  });
  EXPECT_EQ(device.ActivateDevice("Abc-1234", 8), kNetOk);
  std::string expected = word(8) + "Abc-1234";
  expected.resize(68, '\0');
  EXPECT_EQ(answer.get(), expected);
  EXPECT_TRUE(callbackWith(recorder_, kNetEventAlarm, word(64) + word(5) + word(6)));
  EXPECT_FALSE(device.IsReceiving());
}

TEST_F(ScriptedDeviceTest, ActivationResultsAreNeverTheSuccessCode) {
  // 0 is success; every failure differs from it and from each other where the cause differs.
  CNetDVSDevice& device = make(false);
  auto refuse = std::async(std::launch::async, [&] {
    peer_.expect(0x213);
    peer_.say(0x1000211, word(7));
  });
  EXPECT_EQ(device.ActivateDevice("x", 1), kNetFailed);
  refuse.get();
  EXPECT_EQ(device.ActivateDevice("x", 1), kNetTimeout);
  EXPECT_EQ(device.ActivateDevice(std::string(65, 'x').data(), 65), kNetFailed);  // more than the field holds
  peer_.closePeer();
  EXPECT_EQ(device.ActivateDevice("x", 1), kNetLinkFailure);
}

// ---- state per device ---------------------------------------------------------------------

TEST(NetDevicePerDeviceTest, RepliesNeverWakeOrAnswerAnotherDevice) {
  framedtest::useQuickSettings();
  ScriptedPeer peerA, peerB;
  Recorder recorderA, recorderB;
  const auto hello = framedtest::helloBytes({});
  int error = -1;
  auto a =
      CNetDVSDevice::CreateServerObjectFromSocket(peerA.takeOurs(), hello, &Recorder::callback, &recorderA, &error);
  auto b =
      CNetDVSDevice::CreateServerObjectFromSocket(peerB.takeOurs(), hello, &Recorder::callback, &recorderB, &error);
  ASSERT_TRUE(a && b);
  for (auto [device, peer] : {std::pair{a.get(), &peerA}, std::pair{b.get(), &peerB}}) {
    auto answer = std::async(std::launch::async, [peer = peer] {
      peer->expect(0x101);
      peer->say(0x1000101, loginReply({}));
    });
    ASSERT_EQ(device->Login("admin", "pw", nullptr, false), kNetOk);
    answer.get();
  }
  NetDeviceTimeouts slow = framedtest::quickTimeouts();
  slow.activateMs = 3000;
  a->SetTimeouts(slow);
  auto activation = std::async(std::launch::async, [&] { return a->ActivateDevice("x", 1); });
  peerA.expect(0x213);
  // B's activation reply and upgrade-mode reply reach B only.
  peerB.say(0x1000211, word(0));
  peerB.say(0x1000A06, word(1));
  EXPECT_EQ(activation.wait_for(500ms), std::future_status::timeout);
  peerA.say(0x1000211, word(3));
  EXPECT_EQ(activation.get(), kNetFailed);

  // The upgrade percent memory of each device is its own.
  peerA.say(0x1000A04, word(50));
  peerB.say(0x1000A04, word(50));
  ASSERT_TRUE(testsupport::waitFor([&] { return a->GetUpgradePercent() == 50 && b->GetUpgradePercent() == 50; }));
  int pa = -1, pb = -1;
  EXPECT_EQ(a->PollUpgradePercent(&pa), kNetOk);
  EXPECT_EQ(b->PollUpgradePercent(&pb), kNetOk);
  EXPECT_EQ(pa, 49);
  EXPECT_EQ(pb, 49);

  // The 260-byte record too.
  std::string recordA = "A-REC";
  recordA.resize(260, 'a');
  auto readA = std::async(std::launch::async, [&] {
    CNetDevice::DeviceRecord r{};
    const int result = a->GetDeviceRecord(r);
    return std::make_pair(result, std::string(r.begin(), r.begin() + 5));
  });
  peerA.expect(0x206);
  std::string recordB = "B-REC";
  recordB.resize(260, 'b');
  peerB.say(0x1000201, recordB);
  // B reads its link in order: once it took the percent said after the record, it has the record
  // too, and A must still be waiting for its own.
  peerB.say(0x1000A04, word(60));
  ASSERT_TRUE(testsupport::waitFor([&] { return b->GetUpgradePercent() == 60; }));
  EXPECT_EQ(readA.wait_for(0ms), std::future_status::timeout) << "B's record answered A";
  peerA.say(0x1000201, recordA);
  EXPECT_EQ(readA.get(), std::make_pair(0, std::string("A-REC")));
}

// ---- streams ------------------------------------------------------------------------------

TEST_F(ScriptedDeviceTest, StreamsAreCountedPerTypeAndIndex) {
  CNetDVSDevice& device = make();
  EXPECT_EQ(device.StopLiveStream(0, 1), kNetFailed);  // never started: nothing sent
  EXPECT_EQ(device.StartLiveStream(0, 1), kNetOk);
  Request r = peer_.next();
  EXPECT_EQ(r.id, 0x201u);
  EXPECT_EQ(r.data, std::string("\0\1\0\0", 4));
  EXPECT_EQ(device.StartLiveStream(0, 1), kNetOk);
  r = peer_.next();
  EXPECT_EQ(r.id, 0x203u);
  EXPECT_EQ(r.data, word(1));
  EXPECT_EQ(device.StartLiveStream(1, 2), kNetOk);
  EXPECT_EQ(peer_.next().data, std::string("\1\2\0\0", 4));
  EXPECT_EQ(device.StopLiveStream(0, 1), kNetOk);
  EXPECT_TRUE(peer_.quiet(200ms));
  EXPECT_EQ(device.StopLiveStream(0, 1), kNetOk);
  r = peer_.next();
  EXPECT_EQ(r.id, 0x202u);
  EXPECT_EQ(r.data, std::string("\0\1\0\0", 4));
  EXPECT_EQ(device.StopLiveStream(0, 1), kNetFailed);
  EXPECT_TRUE(peer_.quiet(200ms));
}

// ---- commands that wait for nothing -------------------------------------------------------

struct SendRow {
  const char* name;
  std::function<int(CNetDVSDevice&)> call;
  int result;
  std::uint32_t id;  // 0: nothing may be sent
  std::string data;
};

class SendTest : public ScriptedDeviceTest, public ::testing::WithParamInterface<SendRow> {};

TEST_P(SendTest, BuildsTheCommand) {
  CNetDVSDevice& device = make();
  EXPECT_EQ(GetParam().call(device), GetParam().result);
  if (GetParam().id == 0) {
    EXPECT_TRUE(peer_.quiet(200ms));
    return;
  }
  const Request r = peer_.next();
  EXPECT_EQ(r.id, GetParam().id);
  EXPECT_EQ(r.data, GetParam().data);
}

std::string talkData() {
  std::string header(40, '\0');
  header[0] = 1;
  header[1] = 32;
  header[3] = 1;
  put32(header, 32, 3);
  return header + "pcm";
}

INSTANTIATE_TEST_SUITE_P(
    Commands, SendTest,
    ::testing::Values(
        SendRow{"pictureType0", [](CNetDVSDevice& d) { return d.SetPictureValue(2, 0, "\x11", 1); }, 0, 0x301,
                word(0x11) + word(128) + word(128) + word(128)},
        SendRow{"pictureType3", [](CNetDVSDevice& d) { return d.SetPictureValue(2, 3, "\x33", 1); }, 0, 0x301,
                word(128) + word(128) + word(128) + word(0x33)},
        SendRow{"pictureType5", [](CNetDVSDevice& d) { return d.SetPictureValue(7, 5, "\x01\x02", 2); }, 0, 0x305,
                std::string("\x07\x01\x02\x00", 4)},
        SendRow{"pictureType6",
                [](CNetDVSDevice& d) {
                  const std::string v = word(1) + word(2) + word(3);
                  return d.SetPictureValue(0, 6, v.data(), 12);
                },
                0, 0x303, word(1) + word(2) + word(3)},
        SendRow{"pictureType6Short", [](CNetDVSDevice& d) { return d.SetPictureValue(0, 6, "abc", 3); }, 4, 0, ""},
        SendRow{"pictureBadChannel", [](CNetDVSDevice& d) { return d.SetPictureValue(64, 0, "a", 1); }, 4, 0, ""},
        SendRow{"pictureChannel",
                [](CNetDVSDevice& d) {
                  CNetDevice::PictureTable table{};
                  table[5] = 1;
                  table[6] = 2;
                  table[7] = 4;
                  table[8] = 3;
                  return d.SendPictureChannel(1, table) ? 0 : 4;
                },
                0, 0x301, word(1) + word(2) + word(3) + word(4)},
        SendRow{"pictureQuery", [](CNetDVSDevice& d) { return d.SendPictureQuery(); }, 0, 0x302, ""},
        SendRow{"talk", [](CNetDVSDevice& d) { return d.SendTalkData("pcm", 3); }, 0, 0x702, talkData()},
        SendRow{"talkStop", [](CNetDVSDevice& d) { return d.StopTalk(); }, 0, 0x703, ""},
        SendRow{"602", [](CNetDVSDevice& d) { return d.SendCommand602(); }, 0, 0x602, word(4) + word(0) + word(1)},
        SendRow{"30F", [](CNetDVSDevice& d) { return d.SendCommand30F(9); }, 0, 0x30F, word(9)},
        SendRow{"205", [](CNetDVSDevice& d) { return d.SendCommand205(); }, 0, 0x205, ""},
        SendRow{"switchOn", [](CNetDVSDevice& d) { return d.SendStreamSwitch(true); }, 0, 0xB01, word(0)},
        SendRow{"switchOff", [](CNetDVSDevice& d) { return d.SendStreamSwitch(false); }, 0, 0xB02, word(0)},
        SendRow{"writeConfig", [](CNetDVSDevice& d) { return d.WriteConfigItems("cfg", 3); }, 0, 0x408, "cfg"},
        SendRow{"closeData", [](CNetDVSDevice& d) { return d.CloseDataRequest(); }, 0, 0x406, ""},
        SendRow{"upgradeData0", [](CNetDVSDevice& d) { return d.SendUpgradeData("b", 1, 0); }, 0, 0xA02, "b"},
        SendRow{"upgradeData1", [](CNetDVSDevice& d) { return d.SendUpgradeData("b", 1, 1); }, 0, 0x801, "b"},
        SendRow{"upgradeData2", [](CNetDVSDevice& d) { return d.SendUpgradeData("b", 1, 2); }, 0, 0x802, "b"},
        SendRow{"upgradeData3", [](CNetDVSDevice& d) { return d.SendUpgradeData("b", 1, 3); }, 0, 0xA04, "b"},
        SendRow{"upgradeBlock3", [](CNetDVSDevice& d) { return d.SendUpgradeBlock("b", 1, 3); }, 0, 0x805, "b"},
        SendRow{"upgradeBadType", [](CNetDVSDevice& d) { return d.SendUpgradeData("b", 1, 4); }, 4, 0, ""},
        SendRow{"upgradeStart", [](CNetDVSDevice& d) { return d.StartUpgrade(7, true); }, 0, 0xA01, word(1)},
        SendRow{"upgradeStartWithoutFlag", [](CNetDVSDevice& d) { return d.StartUpgrade(7, false); }, 0, 0, ""},
        SendRow{"upgradeReset", [](CNetDVSDevice& d) { return d.ResetUpgradeQuery(); }, 0, 0x504, ""}),
    [](const auto& row) { return std::string(row.param.name); });

// ---- upgrade progress ---------------------------------------------------------------------

TEST_F(ScriptedDeviceTest, UpgradeProgressReportsEachStepOnce) {
  CNetDVSDevice& device = make();
  const auto at = [&](int percent) {
    peer_.say(0x1000A04, word(static_cast<std::uint32_t>(percent)));
    ASSERT_TRUE(testsupport::waitFor([&] { return device.GetUpgradePercent() == percent; }));
  };
  int percent = -7, estimate = -7;
  EXPECT_EQ(device.GetUpgradeProgress(&percent, 1000, &estimate), kNetInProgress);  // nothing yet
  EXPECT_EQ(estimate, 0);
  at(50);
  EXPECT_EQ(device.GetUpgradeProgress(&percent, 1000, &estimate), kNetOk);
  EXPECT_EQ(percent, 49);
  EXPECT_EQ(device.GetUpgradeProgress(&percent, 1000, &estimate), kNetInProgress);
  at(52);
  EXPECT_EQ(device.GetUpgradeProgress(&percent, 1000, &estimate), kNetOk);
  EXPECT_EQ(percent, 51);
  at(0);
  EXPECT_EQ(device.GetUpgradeProgress(&percent, 1000, &estimate), kNetUpgradeFailed);
  at(98);
  EXPECT_EQ(device.GetUpgradeProgress(&percent, 1000, &estimate), kNetOk);
  EXPECT_EQ(percent, 97);
  // After 98 % the device is silent until it restarts: the clock counts the wait (300 ms for a
  // small package in these settings) in tenths, and a wait that ends without the device's 100
  // is a time-out, never a finished transfer.
  const auto start = Clock::now();
  int result = kNetInProgress;
  int lastEstimate = 0;
  percent = -7;
  while (result == kNetInProgress && since(start) < 3s) {
    result = device.GetUpgradeProgress(&percent, 1000, &estimate);
    if (estimate != 0) {
      EXPECT_GT(estimate, lastEstimate);
      lastEstimate = estimate;
    }
    std::this_thread::sleep_for(20ms);
  }
  EXPECT_EQ(result, kNetTimeout);
  EXPECT_EQ(percent, -7);  // nothing reported
  EXPECT_GE(since(start), 300ms);
  EXPECT_GE(lastEstimate, 5);
  EXPECT_EQ(device.GetUpgradeProgress(&percent, 1000, &estimate), kNetTimeout);
  // The device's own 100 still ends it as done.
  peer_.say(0x1000A04, word(100));
  ASSERT_TRUE(testsupport::waitFor([&] { return device.GetUpgradePercent() == 100; }));
  EXPECT_EQ(device.GetUpgradeProgress(&percent, 1000, &estimate), kNetOk);
  EXPECT_EQ(percent, 99);
}

TEST_F(ScriptedDeviceTest, LargePackagesWaitLongerAfter98) {
  CNetDVSDevice& device = make();
  peer_.say(0x1000A04, word(98));
  ASSERT_TRUE(testsupport::waitFor([&] { return device.GetUpgradePercent() == 98; }));
  int percent = 0, estimate = 0;
  ASSERT_EQ(device.GetUpgradeProgress(&percent, CNetDVSDevice::kLargeUpgradePackage, &estimate), kNetOk);
  const auto start = Clock::now();
  while (device.GetUpgradeProgress(&percent, CNetDVSDevice::kLargeUpgradePackage, &estimate) == kNetInProgress &&
         since(start) < 3s)
    std::this_thread::sleep_for(20ms);
  EXPECT_GE(since(start), 600ms);
}

TEST_F(ScriptedDeviceTest, SimplePollAndLinkLoss) {
  CNetDVSDevice& device = make();
  int percent = 0;
  EXPECT_EQ(device.PollUpgradePercent(&percent), kNetInProgress);
  peer_.say(0x1000A04, word(10));
  ASSERT_TRUE(testsupport::waitFor([&] { return device.GetUpgradePercent() == 10; }));
  EXPECT_EQ(device.PollUpgradePercent(&percent), kNetOk);
  EXPECT_EQ(percent, 9);
  EXPECT_EQ(device.PollUpgradePercent(&percent), kNetInProgress);
  peer_.say(0x1000A04, word(0));
  ASSERT_TRUE(testsupport::waitFor([&] { return device.GetUpgradePercent() == 0; }));
  EXPECT_EQ(device.PollUpgradePercent(&percent), kNetUpgradeFailed);
  peer_.closePeer();
  ASSERT_TRUE(recorder_.waitForKind(kNetEventLinkLost, 1));
  EXPECT_EQ(device.PollUpgradePercent(&percent), kNetLinkFailure);
  EXPECT_EQ(device.GetUpgradeProgress(&percent, 1, nullptr), kNetLinkFailure);
  EXPECT_EQ(recorder_.ofKind(kNetEventLinkLost).size(), 1u);
}

}  // namespace
