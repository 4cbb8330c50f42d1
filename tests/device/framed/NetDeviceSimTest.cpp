// The framed protocol against the simulator: greeting and version, every login form and its
// refusals, commands, the API tunnel on the same state as the HTTP side, media frames through
// the camera wrapper, activation, upgrade, events and the fault switches.
#include <gtest/gtest.h>

#include <thread>

#include "FramedTestSupport.h"
#include "SimFramedCodec.h"
#include "SimTestSupport.h"
#include "device/framed/CNetIPCDevice.h"
#include "device/http/DeviceApi.h"
#include "device/link/SWL_ConnectProc.h"

namespace {

using namespace std::chrono_literals;
using namespace SimFramedCodec;
using framedtest::Recorder;
using Clock = std::chrono::steady_clock;

constexpr std::uint32_t kXor = 0x10000;

std::chrono::milliseconds since(Clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
}

class FramedSimTest : public ::testing::Test {
 protected:
  void SetUp() override { framedtest::useQuickSettings(); }

  std::shared_ptr<SimDevice> addDevice(int index, const std::function<void(SimDeviceConfig&)>& adjust = {}) {
    SimDeviceConfig config = simtest::deviceConfig(index);
    if (adjust) adjust(config);
    std::string error;
    auto device = sim_.addDevice(config, &error);
    EXPECT_TRUE(device) << error;
    return device;
  }

  std::shared_ptr<CNetDVSDevice> connect(const SimDevice& device, int* error = nullptr, int timeoutMs = 2000) {
    int code = -1;
    auto net = CNetDVSDevice::CreateServerObject(device.mac(), device.address(), device.dataPort(), &Recorder::callback,
                                                 &recorder_, &code, timeoutMs);
    if (error) *error = code;
    return net;
  }

  std::shared_ptr<CNetDVSDevice> loggedIn(const SimDevice& device, bool upgrade = false) {
    auto net = connect(device);
    EXPECT_TRUE(net);
    if (net) {
      EXPECT_EQ(net->Login(device.config().user, device.password(), nullptr, upgrade), kNetOk);
    }
    return net;
  }

  // A link the test made and whose greeting it read, as the session manager does.
  SWL_TCPLink* linkTo(const SimDevice& device, std::array<std::uint8_t, DEVICE_HELLO::kSize>& hello) {
    SWL_ConnectProc* connector = SWL_ConnectProc::Create(device.address().c_str(), device.dataPort());
    SWL_TCPLink* link = connector ? connector->ConnectLink(2000) : nullptr;
    SWL_ConnectProc::Destroy(connector);
    if (link && link->RecvExact(hello.data(), static_cast<int>(hello.size()), 2000) != 0) {
      SWL_TCPLink::Destroy(link);
      link = nullptr;
    }
    return link;
  }

  DeviceSimulator sim_;
  Recorder recorder_;
};

// ---- greeting -----------------------------------------------------------------------------

TEST_F(FramedSimTest, TheGreetingVersionDecides) {
  simtest::LogCapture log;
  const std::vector<std::pair<std::uint32_t, int>> rows = {{2, 13}, {3, 0}, {4, 14}, {0, 13}, {100, 14}};
  int index = 0;
  for (const auto& [version, code] : rows) {
    const auto device = addDevice(index++, [version = version](SimDeviceConfig& c) { c.protocolVersion = version; });
    int error = -1;
    const auto net = connect(*device, &error);
    EXPECT_EQ(error, code) << version;
    EXPECT_EQ(net != nullptr, code == 0);
    if (net) {
      EXPECT_EQ(net->Greeting().deviceType, device->config().deviceType);
      EXPECT_EQ(net->Greeting().productType, device->config().productType);
      EXPECT_EQ(net->Greeting().deviceNumber, device->config().deviceNumber);
    }
  }
  EXPECT_NE(log.text().find("unsupported device 4, mac: "), std::string::npos) << log.text();
  EXPECT_NE(log.text().find("connect succeed, mac: "), std::string::npos);
}

TEST_F(FramedSimTest, NoGreetingNoDevice) {
  const auto silent = addDevice(0);
  SimFramedFaults faults;
  faults.silentFrom = SimFramedStage::Greeting;
  silent->setFramedFaults(faults);
  const auto closing = addDevice(1);
  faults = {};
  faults.closeAt = SimFramedStage::Greeting;
  closing->setFramedFaults(faults);
  const auto gone = addDevice(2);
  const std::uint16_t gonePort = gone->dataPort();
  sim_.removeDevice(gone->mac());

  int error = -1;
  auto start = Clock::now();
  EXPECT_FALSE(connect(*silent, &error, 800));
  EXPECT_EQ(error, kNetFailed);
  EXPECT_LT(since(start), 3000ms);
  EXPECT_FALSE(connect(*closing, &error));
  EXPECT_EQ(error, kNetFailed);
  start = Clock::now();
  EXPECT_FALSE(
      CNetDVSDevice::CreateServerObject(gone->mac(), gone->address(), gonePort, nullptr, nullptr, &error, 1000));
  EXPECT_EQ(error, kNetFailed);
  EXPECT_LT(since(start), 3000ms);
}

// ---- deadlines and cancellation --------------------------------------------------------

// A peer that trickles one byte now and then (never silent for the link's receive budget) or
// says nothing: the greeting and the login end at their deadline, or soon after a cancel.
struct DeadlineRow {
  const char* name;
  SimFramedStage stage;  // Greeting or Login
  bool trickle;          // false: silent from the stage on
  int limitMs;           // the connect-and-greeting or login deadline
  int cancelAfterMs;     // 0: no cancel
};

class FramedDeadlineTest : public FramedSimTest, public ::testing::WithParamInterface<DeadlineRow> {};

constexpr int kTrickleByteMs = 150;

TEST_P(FramedDeadlineTest, EndsAtTheDeadlineOrTheCancelWhateverThePeerSends) {
  const DeadlineRow& row = GetParam();
  const auto device = addDevice(0);
  SimFramedFaults faults;
  if (row.trickle) {
    faults.trickleFrom = row.stage;
    faults.trickleByteMs = kTrickleByteMs;
  } else {
    faults.silentFrom = row.stage;
  }
  device->setFramedFaults(faults);
  std::atomic<bool> cancel{false};
  std::thread canceller;
  const auto startCancel = [&] {
    if (row.cancelAfterMs > 0)
      canceller = std::thread([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(row.cancelAfterMs));
        cancel = true;
      });
  };
  const int boundMs = row.cancelAfterMs > 0 ? row.cancelAfterMs : row.limitMs;
  int error = -1;
  if (row.stage == SimFramedStage::Greeting) {
    startCancel();
    const auto start = Clock::now();
    const auto net =
        CNetDVSDevice::CreateServerObject(device->mac(), device->address(), device->dataPort(), nullptr, nullptr,
                                          &error, row.limitMs, row.cancelAfterMs ? &cancel : nullptr);
    EXPECT_LT(since(start), std::chrono::milliseconds(boundMs) + simtest::kDeadlineMargin);
    EXPECT_FALSE(net);
    EXPECT_EQ(error, kNetFailed);
  } else {
    const auto net = connect(*device, &error);
    ASSERT_TRUE(net) << error;
    NetDeviceTimeouts timeouts = framedtest::quickTimeouts();
    timeouts.loginMs = row.limitMs;
    net->SetTimeouts(timeouts);
    if (row.cancelAfterMs > 0) net->SetCancelFlag(&cancel);
    startCancel();
    const auto start = Clock::now();
    EXPECT_EQ(net->Login(device->config().user, device->password(), nullptr, false), kNetLinkFailure);
    EXPECT_LT(since(start), std::chrono::milliseconds(boundMs) + simtest::kDeadlineMargin);
    EXPECT_EQ(net->GetLinkState(), kNetLinkFailure);
    net->SetCancelFlag(nullptr);
  }
  if (canceller.joinable()) canceller.join();
}

INSTANTIATE_TEST_SUITE_P(
    Peers, FramedDeadlineTest,
    ::testing::Values(DeadlineRow{"tricklingGreeting", SimFramedStage::Greeting, true, 1000, 0},
                      DeadlineRow{"tricklingGreetingCancelled", SimFramedStage::Greeting, true, 6000, 300},
                      DeadlineRow{"silentGreetingCancelled", SimFramedStage::Greeting, false, 6000, 300},
                      DeadlineRow{"tricklingLogin", SimFramedStage::Login, true, 1000, 0},
                      DeadlineRow{"tricklingLoginCancelled", SimFramedStage::Login, true, 6000, 300},
                      DeadlineRow{"silentLoginCancelled", SimFramedStage::Login, false, 6000, 300}),
    [](const auto& row) { return std::string(row.param.name); });

// The owner may drop its last reference from the link-loss callback: a request that saw the
// loss itself touches nothing of the device after that callback.
struct ReleasingOwner {
  std::shared_ptr<CNetDVSDevice> device;
  std::atomic<int> losses{0};
  static int callback(void* user, CNetDevice*, int kind, int, const void*) {
    auto* owner = static_cast<ReleasingOwner*>(user);
    if (kind == kNetEventLinkLost) {
      ++owner->losses;
      owner->device.reset();
    }
    return 0;
  }
};

TEST_F(FramedSimTest, AnOwnerMayReleaseTheDeviceWhenARequestSeesTheLinkGo) {
  const auto device = addDevice(0);
  SimFramedFaults faults;
  faults.closeAt = SimFramedStage::Login;
  device->setFramedFaults(faults);
  ReleasingOwner owner;
  int error = -1;
  owner.device = CNetDVSDevice::CreateServerObject(device->mac(), device->address(), device->dataPort(),
                                                   &ReleasingOwner::callback, &owner, &error, 2000);
  ASSERT_TRUE(owner.device) << error;
  CNetDVSDevice* const net = owner.device.get();
  EXPECT_EQ(net->Login(device->config().user, device->password(), nullptr, false), kNetLinkFailure);
  EXPECT_EQ(owner.losses.load(), 1);
  EXPECT_FALSE(owner.device);
}

// ---- logins -------------------------------------------------------------------------------

struct LoginRow {
  const char* name;
  std::uint32_t encryptType;
  int mode;
  bool dvr;
  bool rightPassword;
  int result;
};

class FramedLoginTest : public FramedSimTest, public ::testing::WithParamInterface<LoginRow> {};

TEST_P(FramedLoginTest, EachFormLogsInAndWrongCredentialsAreRefused) {
  const LoginRow& row = GetParam();
  simtest::LogCapture log;
  const auto device = addDevice(0, [&](SimDeviceConfig& c) {
    c.encryptType = row.encryptType;
    c.loginMode = row.mode;
    c.dvr = row.dvr;
    c.password = "Sim-Pass-1&x";
  });
  const auto net = connect(*device);
  ASSERT_TRUE(net);
  const std::string password = row.rightPassword ? device->password() : "Wrong-Pass-2";
  NET_LOGIN_INFO info;
  const int result = row.dvr ? net->DvrLogin("admin", password) : net->Login("admin", password, &info, false);
  EXPECT_EQ(result, row.result);
  EXPECT_EQ(net->GetLinkState(), row.result == 0 ? kNetOk : kNetLinkFailure);
  EXPECT_EQ(net->IsReceiving(), row.result == 0 && !row.dvr);
  const auto logins = device->requests("Login");
  ASSERT_EQ(logins.size(), 1u);
  EXPECT_EQ(logins[0].authorized, row.rightPassword);
  const Login decoded = decodeLogin(device->config(), logins[0].body);
  EXPECT_EQ(decoded.user, "admin");
  if (row.mode != 0 && row.encryptType == 0 && !row.dvr) {
    EXPECT_GE(decoded.connectionId, 1u);
    EXPECT_LE(decoded.connectionId, 0xFFFF00u);
  }
  if (row.result == 0 && !row.dvr) {
    EXPECT_EQ(info.deviceMac, (std::array<std::uint8_t, 6>{0x00, 0x16, 0x5E, 0x00, 0x10, 0x01}));
    EXPECT_EQ(net->LoginInfo().word92, 0x92u);
  }
  // Neither the password nor the login bytes reach the log.
  EXPECT_EQ(log.text().find(password), std::string::npos) << log.text();
}

INSTANTIATE_TEST_SUITE_P(
    Forms, FramedLoginTest,
    ::testing::Values(LoginRow{"plain", 0, 0, false, true, 0}, LoginRow{"plainWrong", 0, 0, false, false, 1},
                      LoginRow{"xor", kXor, 0, false, true, 0}, LoginRow{"xorWrong", kXor, 0, false, false, 1},
                      LoginRow{"xorOverDigestMode", kXor, 1, false, true, 0}, LoginRow{"digest", 0, 1, false, true, 0},
                      LoginRow{"digestWrong", 0, 1, false, false, 1}, LoginRow{"digestScrambled", 0, 2, false, true, 0},
                      LoginRow{"digestScrambledWrong", 0, 2, false, false, 1},
                      LoginRow{"recorder", 0, 0, true, true, 0}, LoginRow{"recorderWrong", 0, 0, true, false, 1},
                      LoginRow{"recorderXor", kXor, 0, true, true, 0}),
    [](const auto& row) { return std::string(row.param.name); });

TEST_F(FramedSimTest, AnUnknownLoginCipherKeepsTheCredentialsHome) {
  const auto device = addDevice(0, [](SimDeviceConfig& c) { c.encryptType = 0x20000; });
  const auto net = connect(*device);
  ASSERT_TRUE(net);
  EXPECT_EQ(net->Login("admin", device->password(), nullptr, false), kNetUnsupportedCipher);
  EXPECT_EQ(net->DvrLogin("admin", device->password()), kNetUnsupportedCipher);
  std::this_thread::sleep_for(100ms);
  EXPECT_TRUE(device->requests("Login").empty());
  EXPECT_EQ(net->GetLinkState(), kNetLinkFailure);
}

TEST_F(FramedSimTest, RefusalCodesMapToResults) {
  const std::vector<std::pair<std::uint32_t, int>> rows = {{2, 1}, {3, 6}, {4, 6}, {13, 5}, {30, 30}, {7, 7}, {23, 23}};
  const auto device = addDevice(0);
  for (const auto& [code, result] : rows) {
    SimFramedFaults faults;
    faults.refuseLogin = code;
    device->setFramedFaults(faults);
    const auto net = connect(*device);
    ASSERT_TRUE(net);
    EXPECT_EQ(net->Login("admin", device->password(), nullptr, false), result) << code;
    EXPECT_EQ(net->GetLinkState(), kNetLinkFailure);
  }
}

TEST_F(FramedSimTest, ALoginAnsweredByOtherMessagesIsNoSuccess) {
  const auto device = addDevice(0);
  SimFramedFaults faults;
  faults.unexpectedFirst = true;
  device->setFramedFaults(faults);
  auto net = loggedIn(*device);
  ASSERT_TRUE(net);
  EXPECT_EQ(net->GetLinkState(), kNetOk);
  EXPECT_TRUE(recorder_.waitForKind(kNetEventAlarm, 1));

  faults.noLoginReply = true;
  device->setFramedFaults(faults);
  net = connect(*device);
  ASSERT_TRUE(net);
  const auto start = Clock::now();
  EXPECT_EQ(net->Login("admin", device->password(), nullptr, false), kNetLinkFailure);
  EXPECT_LT(since(start), 3000ms);
  EXPECT_EQ(net->GetLinkState(), kNetLinkFailure);
}

TEST_F(FramedSimTest, OnLoopbackNoAdapterMacIsSent) {
  const auto device = addDevice(0);
  const auto net = loggedIn(*device);
  ASSERT_TRUE(net);
  EXPECT_EQ(net->LocalMac(), (CNetDVSDevice::MacBytes{}));
  const auto logins = device->requests("Login");
  ASSERT_EQ(logins.size(), 1u);
  EXPECT_EQ(logins[0].body.substr(104, 6), std::string(6, '\0'));
}

// ---- commands and the API tunnel ----------------------------------------------------------

TEST_F(FramedSimTest, DataRequestsAnswerFromTheDeviceState) {
  const auto device = addDevice(0);
  const auto net = loggedIn(*device);
  ASSERT_TRUE(net);
  char buffer[64] = {};
  int length = sizeof buffer;
  ASSERT_EQ(net->GetDeviceData(buffer, &length), kNetOk);
  EXPECT_EQ(std::string(buffer, static_cast<std::size_t>(length)), device->setting("FramedDeviceData"));

  ASSERT_EQ(net->WriteConfigItems("written-items", 13), kNetOk);
  std::vector<std::uint8_t> items;
  ASSERT_EQ(net->ReadConfigItems("", 0, items), kNetOk);
  EXPECT_EQ(std::string(items.begin(), items.end()), "written-items");

  std::uint32_t qr = 0;
  EXPECT_EQ(net->SetQrCode("https://x/y", 11, &qr), kNetOk);
  EXPECT_EQ(qr, 11u);

  SimFramedFaults faults;
  faults.refuseCommands = true;
  device->setFramedFaults(faults);
  length = sizeof buffer;
  EXPECT_EQ(net->GetDeviceData(buffer, &length), 3);  // refusal code 6
  EXPECT_EQ(net->ReadConfigItems("", 0, items), kNetLinkFailure);
  EXPECT_EQ(net->CheckUpgrade(), kNetFailed);
  EXPECT_EQ(net->StartTalk(), kNetTalkRefused);
}

struct TunnelRow {
  const char* name;
  int mode;
  std::uint32_t encryptType;
};

class FramedTunnelTest : public FramedSimTest, public ::testing::WithParamInterface<TunnelRow> {};

TEST_P(FramedTunnelTest, AnswersFromTheSameStateAsHttp) {
  const auto device = addDevice(0, [](SimDeviceConfig& c) {
    c.loginMode = GetParam().mode;
    c.encryptType = GetParam().encryptType;
  });
  const auto net = loggedIn(*device);
  ASSERT_TRUE(net);
  std::string reply;
  ASSERT_EQ(net->RequestApiEx("GetDeviceInfo", 13, reply, nullptr, 0), kNetOk);
  EXPECT_EQ(reply.rfind("HTTP/1.1 200 OK\r\n", 0), 0u) << reply;
  EXPECT_NE(reply.find(device->mac()), std::string::npos);
  EXPECT_EQ(reply.back(), '>');  // nothing of the cipher's padding is left

  // A change through the tunnel is what the HTTP side then reads.
  const std::string body =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<config><image><bright>77</bright></image></config>";
  ASSERT_EQ(net->RequestApiEx("SetImageConfig", 14, reply, body.data(), static_cast<int>(body.size())), kNetOk);
  auto api = DeviceApi::create(device->mac(), device->address(), device->httpPort());
  api->setUser(device->config().user).setPassword(device->password()).setHttpOptions(simtest::quickOptions());
  std::string http;
  ASSERT_EQ(api->get("GetImageConfig", http), 200);
  EXPECT_NE(http.find("77</bright>"), std::string::npos);
  const auto tunnelled = device->requests("SetImageConfig");
  ASSERT_EQ(tunnelled.size(), 1u);
  EXPECT_EQ(tunnelled[0].protocol, "framed");
  EXPECT_EQ(tunnelled[0].body, body);

  // The packet form, as a caller builds it.
  std::string packet(64, '\0');
  packet.replace(0, 14, "SetImageConfig");
  packet += body;
  EXPECT_EQ(net->RequestApi(packet.data(), static_cast<int>(packet.size())), kNetOk);

  EXPECT_EQ(net->RequestApiEx("NoSuchCommand", 13, reply, nullptr, 0), kNetLinkFailure);
  EXPECT_EQ(reply.rfind("HTTP/1.1 404 ", 0), 0u);
}

INSTANTIATE_TEST_SUITE_P(Modes, FramedTunnelTest,
                         ::testing::Values(TunnelRow{"plain", 0, 0}, TunnelRow{"encrypted", 1, 0},
                                           TunnelRow{"encryptedScrambled", 2, 0}, TunnelRow{"xorLogin", 0, kXor}),
                         [](const auto& row) { return std::string(row.param.name); });

TEST_F(FramedSimTest, TunnelStatusLines) {
  const auto device = addDevice(0);
  const auto net = loggedIn(*device);
  ASSERT_TRUE(net);
  struct Row {
    std::string text;
    std::uint32_t headerStatus;
    int result;
  };
  for (const Row& row : {Row{"HTTP/1.1 200 OK\r\n\r\n", 0, 0}, Row{"HTTP/1.1 401 Unauthorized\r\n\r\n", 0, 4},
                         Row{"HTTP/1.0 200 OK\r\n\r\n", 0, 4}, Row{"<config/>", 0, 4},
                         Row{"HTTP/1.1 200 OK\r\n\r\n", 1, 4}, Row{"HTTP/1.1 500 Internal\r\n", 0, 4}}) {
    SimFramedFaults faults;
    faults.apiReplyText = row.text;
    faults.apiHeaderStatus = row.headerStatus;
    device->setFramedFaults(faults);
    std::string reply;
    EXPECT_EQ(net->RequestApiEx("GetUsers", 8, reply, nullptr, 0), row.result) << row.text;
  }
}

// ---- media through the camera wrapper -----------------------------------------------------

class FramedMediaTest : public FramedSimTest, public ::testing::WithParamInterface<int> {};

TEST_P(FramedMediaTest, FramesReachTheSinkDeciphered) {
  const auto device = addDevice(0, [](SimDeviceConfig& c) { c.loginMode = GetParam(); });
  std::array<std::uint8_t, DEVICE_HELLO::kSize> hello{};
  SWL_TCPLink* link = linkTo(*device, hello);
  ASSERT_TRUE(link);
  CNetIPCDevice camera;
  int error = -1;
  ASSERT_TRUE(camera.CreateFromLink(link, hello, &error));
  EXPECT_EQ(error, 0);
  ASSERT_EQ(camera.Login("admin", device->password()), kNetOk);
  Recorder sink;
  camera.SetFrameSink(&sink);
  ASSERT_TRUE(camera.StartLiveStream(1));
  ASSERT_TRUE(sink.waitForKind(kNetEventFrame, 12));
  EXPECT_TRUE(camera.StopLiveStream(1));
  const auto frames = sink.ofKind(kNetEventFrame);
  int audio = 0, shortFrames = 0;
  for (const auto& e : frames) {
    EXPECT_EQ(e.length, -1);
    EXPECT_EQ(e.frameData, framePattern(e.frame.word24, e.frame.dataLength)) << "frame " << e.frame.word24;
    if (e.frame.mediaKind == 1) {
      ++audio;
      EXPECT_EQ(e.frame.width, 0x5A5Au);
    }
    if (e.frame.dataLength < 128) ++shortFrames;
  }
  EXPECT_GT(audio, 0);
  EXPECT_GT(shortFrames, 0);
  // Stopped: nothing more reaches the sink.
  std::this_thread::sleep_for(100ms);
  const std::size_t after = sink.ofKind(kNetEventFrame).size();
  std::this_thread::sleep_for(200ms);
  EXPECT_EQ(sink.ofKind(kNetEventFrame).size(), after);
  EXPECT_EQ(device->requests("0x201").size(), 1u);
  EXPECT_EQ(device->requests("0x202").size(), 1u);
  EXPECT_EQ(device->requests("0x201")[0].body, std::string("\0\1\0\0", 4));
}

INSTANTIATE_TEST_SUITE_P(LoginModes, FramedMediaTest, ::testing::Values(0, 1, 2));

TEST_F(FramedSimTest, TheCameraWrapperWithoutADeviceAnswersWithFailure) {
  const auto device = addDevice(0);
  std::array<std::uint8_t, DEVICE_HELLO::kSize> hello{};
  SWL_TCPLink* link = linkTo(*device, hello);
  ASSERT_TRUE(link);
  CNetIPCDevice camera;
  int error = -1;
  ASSERT_TRUE(camera.CreateFromLink(link, hello, &error));
  EXPECT_EQ(camera.Login("admin", "Wrong-Pass-2"), 1);
  EXPECT_FALSE(camera.HasDevice());
  CNetIPCDevice neverCreated;
  for (CNetIPCDevice* c : {&camera, &neverCreated}) {
    std::string reply = "stale";
    std::vector<std::uint8_t> bytes = {1};
    int percent = -1, estimate = 5;
    EXPECT_EQ(c->Login("admin", device->password()), kNetLinkFailure);
    EXPECT_EQ(c->DvrLogin("admin", device->password()), kNetLinkFailure);
    EXPECT_FALSE(c->StartLiveStream(1));
    EXPECT_TRUE(c->StopLiveStream(1));
    EXPECT_EQ(c->RequestApiEx("GetUsers", 8, reply, nullptr, 0), kNetLinkFailure);
    EXPECT_TRUE(reply.empty());
    EXPECT_EQ(c->RequestApi("x", 1), kNetLinkFailure);
    EXPECT_EQ(c->GetLinkState(), kNetLinkFailure);
    EXPECT_EQ(c->ReadConfigItems("x", 1, bytes), kNetLinkFailure);
    EXPECT_TRUE(bytes.empty());
    EXPECT_EQ(c->WriteConfigItems("x", 1), kNetLinkFailure);
    EXPECT_EQ(c->SendUpgradeData("x", 1, 0), kNetLinkFailure);
    EXPECT_EQ(c->GetUpgradeProgress(&percent, 1, &estimate), kNetLinkFailure);
    EXPECT_EQ(estimate, 0);
    EXPECT_EQ(c->DvrStartUpgrade(bytes), kNetLinkFailure);
    EXPECT_EQ(c->DvrSendUpgradeData("x", 1, bytes), kNetLinkFailure);
    EXPECT_EQ(c->DvrQueryUpgrade(bytes), kNetLinkFailure);
    int frameKind = 0;
    EXPECT_EQ(CNetIPCDevice::OnDeviceEvent(c, nullptr, kNetEventFrame, -1, &frameKind), 0);
  }
  // Created again, it works.
  link = linkTo(*device, hello);
  ASSERT_TRUE(camera.CreateFromLink(link, hello, &error));
  EXPECT_EQ(camera.Login("admin", device->password()), kNetOk);
  EXPECT_EQ(camera.GetLinkState(), kNetOk);
}

// ---- faults after the login ---------------------------------------------------------------

struct FaultRow {
  const char* name;
  std::function<void(SimFramedFaults&)> set;
  int result;  // of GetDeviceData
  bool linkSurvives;
};

class FramedFaultTest : public FramedSimTest, public ::testing::WithParamInterface<FaultRow> {};

TEST_P(FramedFaultTest, EndsInTimeAndSaysWhetherTheLinkLives) {
  const FaultRow& row = GetParam();
  const auto device = addDevice(0);
  const auto net = loggedIn(*device);
  ASSERT_TRUE(net);
  SimFramedFaults faults;
  row.set(faults);
  device->setFramedFaults(faults);
  char buffer[64];
  int length = sizeof buffer;
  const auto start = Clock::now();
  EXPECT_EQ(net->GetDeviceData(buffer, &length), row.result);
  EXPECT_LT(since(start), 3000ms);
  device->setFramedFaults({});
  length = sizeof buffer;
  EXPECT_EQ(net->GetDeviceData(buffer, &length), row.linkSurvives ? kNetOk : kNetLinkFailure);
  EXPECT_EQ(net->GetLinkState(), row.linkSurvives ? kNetOk : kNetLinkFailure);
  if (!row.linkSurvives) {
    EXPECT_TRUE(recorder_.waitForKind(kNetEventLinkLost, 1));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Switches, FramedFaultTest,
    ::testing::Values(
        FaultRow{"delay", [](SimFramedFaults& f) { f.delayMs = 300; }, 0, true},
        FaultRow{"chunked", [](SimFramedFaults& f) { f.chunkSize = 5; }, 0, true},
        FaultRow{"silent", [](SimFramedFaults& f) { f.silentFrom = SimFramedStage::Commands; }, 18, true},
        FaultRow{"headerLonger", [](SimFramedFaults& f) { f.length = SimFramedLength::HeaderLonger; }, 18, true},
        FaultRow{"headerShorter", [](SimFramedFaults& f) { f.length = SimFramedLength::HeaderShorter; }, 18, true},
        FaultRow{"oversized", [](SimFramedFaults& f) { f.length = SimFramedLength::Oversized; }, 4, false},
        FaultRow{"badMark", [](SimFramedFaults& f) { f.badMark = true; }, 4, false},
        FaultRow{"closed", [](SimFramedFaults& f) { f.closeAt = SimFramedStage::Commands; }, 4, false}),
    [](const auto& row) { return std::string(row.param.name); });

TEST_F(FramedSimTest, ShortRepliesAreDroppedBeforeAFieldIsRead) {
  const auto device = addDevice(0);
  const auto net = loggedIn(*device);
  ASSERT_TRUE(net);
  SimFramedFaults faults;
  faults.length = SimFramedLength::ShortData;
  device->setFramedFaults(faults);
  int value = -1;
  EXPECT_EQ(net->QueryValue30D(&value), kNetTimeout);
  EXPECT_EQ(value, -1);
  std::uint32_t word40E = 0;
  EXPECT_EQ(net->RequestD01("ab", 2, &word40E), kNetLinkFailure);
  device->setFramedFaults({});
  EXPECT_EQ(net->QueryValue30D(&value), kNetOk);
  EXPECT_EQ(value, 0x302);
}

// ---- activation, events, upgrade ----------------------------------------------------------

TEST_F(FramedSimTest, ActivationOverALinkWithoutReceiveThread) {
  const auto fresh = addDevice(0, [](SimDeviceConfig& c) { c.activated = false; });
  const auto done = addDevice(1);
  for (const auto& [device, result] : {std::pair{fresh, kNetOk}, std::pair{done, kNetFailed}}) {
    std::array<std::uint8_t, DEVICE_HELLO::kSize> hello{};
    SWL_TCPLink* link = linkTo(*device, hello);
    ASSERT_TRUE(link);
    int error = -1;
    auto net = CNetDVSDevice::CreateServerObjectFromLink(link, hello, nullptr, nullptr, &error);
    ASSERT_TRUE(net);
    NetDeviceTimeouts slow = framedtest::quickTimeouts();
    slow.activateMs = 20000;
    net->SetTimeouts(slow);
    const auto start = Clock::now();
    EXPECT_EQ(net->ActivateDevice("First-Pass-1", 12), result);
    EXPECT_LT(since(start), 5000ms);  // the reply, not the deadline, ended it
    EXPECT_FALSE(net->IsReceiving());
  }
  EXPECT_TRUE(fresh->state().activated);
  EXPECT_EQ(fresh->password(), "First-Pass-1");
  EXPECT_EQ(done->password(), done->config().password);
}

TEST_F(FramedSimTest, EventsReachTheCallback) {
  const auto device = addDevice(0);
  const auto net = loggedIn(*device);
  ASSERT_TRUE(net);
  ASSERT_TRUE(testsupport::waitFor([&] { return sim_.framed().connectionCount(device->mac()) == 1; }));
  EXPECT_EQ(sim_.framed().push(device->mac(), 0x1000B01, word(11) + word(12)), 1);
  EXPECT_EQ(sim_.framed().push(device->mac(), 0x1000103, "d103"), 1);
  EXPECT_EQ(sim_.framed().push(device->mac(), 0x1000C03, "dC03"), 1);
  ASSERT_TRUE(recorder_.waitForKind(kNetEventAlarm, 1));
  ASSERT_TRUE(recorder_.waitForKind(kNetEventData103, 1));
  ASSERT_TRUE(recorder_.waitForKind(kNetEventDataC03, 1));
  EXPECT_EQ(recorder_.ofKind(kNetEventAlarm)[0].data, word(128) + word(11) + word(12));
  EXPECT_EQ(recorder_.ofKind(kNetEventData103)[0].data, "d103");
  EXPECT_EQ(recorder_.ofKind(kNetEventDataC03)[0].data, "dC03");
  sim_.removeDevice(device->mac());
  EXPECT_TRUE(recorder_.waitForKind(kNetEventLinkLost, 1));
  EXPECT_EQ(net->GetLinkState(), kNetLinkFailure);
}

TEST_F(FramedSimTest, UpgradeBlocksAndProgressOfACamera) {
  const auto device = addDevice(0);
  const auto net = loggedIn(*device, true);
  ASSERT_TRUE(net);
  const auto logins = device->requests("Login");
  ASSERT_EQ(logins.size(), 1u);
  EXPECT_TRUE(decodeLogin(device->config(), logins[0].body).upgrade);

  ASSERT_EQ(net->StartUpgrade(0, true), kNetOk);
  EXPECT_EQ(net->GetUpgradePercent(), 0);
  std::string sent;
  for (int block = 1; block <= 5; ++block) {
    const std::string data = "block-" + std::to_string(block) + ";";
    sent += data;
    ASSERT_EQ(net->SendUpgradeBlock(data.data(), static_cast<int>(data.size()), 0), kNetOk);
    // The device takes a block by reporting its number as the percent.
    ASSERT_TRUE(testsupport::waitFor([&] { return net->GetUpgradePercent() == block; })) << block;
    if (block == 4) {
      EXPECT_EQ(net->SetUpgradeMode(1), kNetOk);
    }
  }
  EXPECT_EQ(device->setting("Firmware"), sent);
  EXPECT_EQ(net->GetUpgradeError(), 0);
  EXPECT_EQ(net->CheckUpgrade(), kNetOk);
  EXPECT_EQ(net->ResetUpgradeQuery(), kNetOk);
  ASSERT_TRUE(testsupport::waitFor([&] { return net->GetUpgradePercent() == 0; }));

  SimFramedFaults faults;
  faults.upgradeError = 1;
  faults.upgradeModeResult = 0;
  device->setFramedFaults(faults);
  ASSERT_EQ(net->SendUpgradeData("x", 1, 1), kNetOk);
  ASSERT_TRUE(testsupport::waitFor([&] { return net->GetUpgradeError() == 20; }));
  EXPECT_EQ(net->SetUpgradeMode(1), kNetFailed);
}

TEST_F(FramedSimTest, UpgradeOfARecorder) {
  const auto device = addDevice(0, [](SimDeviceConfig& c) { c.dvr = true; });
  const auto net = connect(*device);
  ASSERT_TRUE(net);
  ASSERT_EQ(net->DvrLogin("admin", device->password()), kNetOk);
  ASSERT_FALSE(net->IsReceiving());
  std::vector<std::uint8_t> reply;
  ASSERT_EQ(net->DvrStartUpgrade(reply), kNetOk);
  ASSERT_GE(reply.size(), 16u);
  EXPECT_EQ(netLoad32(reply.data()), 0xA0001u);
  for (std::uint32_t block = 1; block <= 3; ++block) {
    const std::string bytes = "dvr-block";
    const std::string packet =
        message(0xA02, word(300) + word(block) + word(static_cast<std::uint32_t>(bytes.size())) + bytes);
    ASSERT_EQ(net->DvrSendUpgradeData(packet.data(), static_cast<int>(packet.size()), reply), kNetOk);
    ASSERT_GE(reply.size(), 17u);
    EXPECT_EQ(netLoad32(reply.data()), 0xA0004u);
    EXPECT_EQ(reply[16], block);
  }
  ASSERT_EQ(net->DvrQueryUpgrade(reply), kNetOk);
  EXPECT_EQ(reply[16], 100);
  EXPECT_EQ(device->setting("Firmware"), "dvr-blockdvr-blockdvr-block");
}

}  // namespace
