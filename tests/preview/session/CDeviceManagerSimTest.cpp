// The session manager's device operations against simulated devices: the framed login and its
// failures, the two framed settings with their one retry, the second address and the greeting
// check that guards it, the HTTP requests, and a log that never holds a password.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QImage>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <vector>

#include "DeviceSimulator.h"
#include "LogCapture.h"
#include "TestSupport.h"
#include "core/text/CBase64Codec.h"
#include "core/text/CMarkupSTL.h"
#include "device/framed/CNetDVSDevice.h"
#include "device/search/DeviceInfo.h"
#include "platform/search/DrelixSearch.h"
#include "preview/render/VideoPresentTarget.h"
#include "preview/render/VideoWindowRegistry.h"
#include "preview/session/CDeviceManager.h"

namespace {

using namespace std::chrono_literals;

constexpr const char* kBase = "127.83.0.2";
constexpr const char* kNobody = "127.83.0.250";  // no device there: connections are refused

class Recorder : public CObserver<MOVANTA::CFG_BLOCK_DATA> {
 public:
  void Update(MOVANTA::CFG_BLOCK_DATA data, CObservable<MOVANTA::CFG_BLOCK_DATA>*) override {
    std::lock_guard<std::mutex> lock(mutex_);
    records_.push_back(data);
  }
  std::vector<MOVANTA::CFG_BLOCK_DATA> records() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return records_;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<MOVANTA::CFG_BLOCK_DATA> records_;
};

// A port free on every loopback address the test uses, so that two devices can share it.
std::uint16_t freePort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  socklen_t length = sizeof address;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  ::close(fd);
  return ntohs(address.sin_port);
}

class SessionOperationsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    NetDeviceTimeouts timeouts;
    timeouts.loginMs = 2000;
    timeouts.replyMs = 2000;
    CNetDVSDevice::SetDefaultTimeouts(timeouts);
    manager_->setOperations(nullptr);
    manager_->Attach(&recorder_);
  }
  void TearDown() override { manager_->Detach(&recorder_); }

  // Each test uses its own device indexes: the manager remembers greetings by MAC.
  std::shared_ptr<SimDevice> addDevice(int index, const std::function<void(SimDeviceConfig&)>& adjust = {}) {
    SimDeviceConfig config;
    config.mac = DeviceSimulator::macAddress(index);
    config.address = DeviceSimulator::loopbackAddress(index, kBase);
    config.deviceNumber = 1000 + static_cast<std::uint32_t>(index);
    if (adjust) adjust(config);
    std::string error;
    auto device = sim_.addDevice(config, &error);
    EXPECT_TRUE(device) << error;
    return device;
  }

  static MOVANTA::DEVICE_LOGIN_INFO loginOf(const SimDevice& device) {
    MOVANTA::DEVICE_LOGIN_INFO info;
    info.mac = device.mac();
    info.ip = device.address();
    info.ip2 = "0.0.0.0";
    info.dataPort = device.dataPort();
    info.httpPort = device.httpPort();
    info.user = device.config().user;
    info.password.assign(device.password());
    return info;
  }

  // What a preview login (CreateDevice) to info gave. A device it opened is closed again;
  // closed says that left no device behind.
  struct PreviewLogin {
    bool created = false;
    int status = 0;
    bool device = false;
    bool link = false;
    bool closed = false;
  };
  PreviewLogin previewLogin(const MOVANTA::DEVICE_LOGIN_INFO& info) {
    CDeviceManager::DeviceSlot slot;
    CDeviceManager::LinkSlot link;
    CDeviceManager::Greeting greeting{};
    PreviewLogin result;
    result.created = manager_->CreateDevice(slot, link, info, result.status, greeting);
    result.device = static_cast<bool>(slot);
    result.link = static_cast<bool>(link);
    if (slot) CDeviceManager::CloseDevice(slot, link);
    result.closed = !slot;
    return result;
  }

  std::vector<int> settingResults(const std::string& mac) const {
    std::vector<int> values;
    for (const auto& r : recorder_.records())
      if (r.kind == MOVANTA::kCfgFramedSetting && mac == r.mac) values.push_back(r.value);
    return values;
  }

  static std::size_t logins(const SimDevice& device) { return device.requests("Login").size(); }

  // Waits until the device has handled one more framed connection than ended before: writes have
  // no reply, so only then is it known whether one came.
  static bool connectionHandled(const SimDevice& device, int ended) {
    return testsupport::waitFor([&] { return device.framedConnectionsEnded() > ended; });
  }

  // The text at a path of elements, or "(missing)".
  static std::string textAt(const std::string& document, std::initializer_list<const char*> path) {
    CMarkupSTL markup(document);
    markup.ResetPos();
    bool first = true;
    for (const char* name : path) {
      if ((!first && !markup.IntoElem()) || !markup.FindElem(name)) return "(missing)";
      first = false;
    }
    return markup.GetData();
  }

  CDeviceManager* manager_ = CDeviceManager::GetInstance();
  DeviceSimulator sim_;
  Recorder recorder_;
};

TEST(SessionLoginStatus, DeviceLoginErrorsMapToStatuses) {
  const std::vector<std::pair<int, int>> rows = {{1, 6}, {2, 8}, {6, 7}, {0, 5}, {3, 5}, {4, 5}, {30, 5}, {-1, 5}};
  for (const auto& [error, status] : rows) EXPECT_EQ(CDeviceManager::LoginErrorToStatus(error), status) << error;
}

// ---- the framed settings and their retry ---------------------------------------------------

struct RetryRow {
  int index;  // of the row's devices
  const char* name;
  int failures;  // API requests the device answers with 500 before it takes one
  int status;
  std::size_t requests;
};

class SettingRetryTest : public SessionOperationsTest, public ::testing::WithParamInterface<RetryRow> {};

TEST_P(SettingRetryTest, OneRetryAfterAFailedRequest) {
  const RetryRow& row = GetParam();
  const int index = row.index;
  for (const char* api : {"SetDateAndTime", "SetImageOsdConfig"}) {
    const auto device = addDevice(index + (api[3] == 'D' ? 0 : 1));
    SimFramedFaults faults;
    faults.apiFailures = row.failures;
    device->setFramedFaults(faults);
    MOVANTA::DEVICE_LOGIN_INFO info = loginOf(*device);
    info.body = std::string("<?xml version=\"1.0\"?><config><x>1</x></config>");
    if (api[3] == 'D')
      manager_->SetDateAndTime(info);
    else
      manager_->SetImageOsdConfig(info);
    EXPECT_EQ(settingResults(device->mac()), std::vector<int>{row.status}) << row.name << " " << api;
    const auto sent = device->requests(api);
    EXPECT_EQ(sent.size(), row.requests) << row.name << " " << api;
    for (const auto& request : sent) EXPECT_EQ(request.body, info.body);
  }
}

INSTANTIATE_TEST_SUITE_P(Rows, SettingRetryTest,
                         ::testing::Values(RetryRow{10, "taken", 0, 4, 1}, RetryRow{12, "second try", 1, 4, 2},
                                           RetryRow{14, "refused twice", 2, 13, 2},
                                           RetryRow{16, "refused always", 5, 13, 2}),
                         [](const auto& param) { return std::to_string(param.index); });

TEST_F(SessionOperationsTest, LoginFailuresAreNotRetried) {
  const auto device = addDevice(30);
  MOVANTA::DEVICE_LOGIN_INFO info = loginOf(*device);
  info.password.assign(std::string("Wrong-Pass-9"));
  manager_->SetDateAndTime(info);
  const auto results = settingResults(device->mac());
  ASSERT_EQ(results.size(), 1u);
  EXPECT_TRUE(results[0] == 6 || results[0] == 8 || results[0] == 7) << results[0];
  EXPECT_EQ(logins(*device), 1u);
  EXPECT_TRUE(device->requests("SetDateAndTime").empty());

  // Nobody at either address: no link, status 5.
  MOVANTA::DEVICE_LOGIN_INFO gone = loginOf(*device);
  gone.mac = "00:16:5E:00:99:99";
  gone.ip = kNobody;
  gone.ip2 = kNobody;
  manager_->SetImageOsdConfig(gone);
  EXPECT_EQ(settingResults(gone.mac), std::vector<int>{5});
}

TEST_F(SessionOperationsTest, OverlongCredentialsNeverReachTheDevice) {
  const auto device = addDevice(31);
  for (const bool longUser : {true, false}) {
    MOVANTA::DEVICE_LOGIN_INFO info = loginOf(*device);
    if (longUser)
      info.user = std::string(MOVANTA::DEVICE_LOGIN_INFO::kCredentialWidth, 'u');
    else
      info.password.assign(std::string(MOVANTA::DEVICE_LOGIN_INFO::kCredentialWidth, 'p'));
    EXPECT_EQ(manager_->SendDeviceApi(info, "SetDateAndTime"), 6);
  }
  EXPECT_EQ(device->requestCount(), 0u);
  // One byte shorter fits.
  MOVANTA::DEVICE_LOGIN_INFO info = loginOf(*device);
  device->setPassword(std::string(MOVANTA::DEVICE_LOGIN_INFO::kCredentialWidth - 1, 'p'));
  info.password.assign(device->password());
  info.body = "<config/>";
  EXPECT_EQ(manager_->SendDeviceApi(info, "SetDateAndTime"), 4);
}

TEST_F(SessionOperationsTest, AnEmptyBodyStillSendsTheNamedRequest) {
  const auto device = addDevice(32);
  MOVANTA::DEVICE_LOGIN_INFO info = loginOf(*device);
  manager_->SendDeviceApi(info, "SetDateAndTime");
  const auto sent = device->requests("SetDateAndTime");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].commandId, 0x411u);
}

// ---- the second address --------------------------------------------------------------------

TEST_F(SessionOperationsTest, TheSecondAddressIsTriedFirstAndTheFirstStandsIn) {
  const auto device = addDevice(40);
  // Only the second address answers: it serves the request once its login named the device.
  MOVANTA::DEVICE_LOGIN_INFO info = loginOf(*device);
  info.ip = kNobody;
  info.ip2 = device->address();
  info.body = "<config/>";
  EXPECT_EQ(manager_->SendDeviceApi(info, "SetDateAndTime"), 4);
  // Only the first one answers: it stands in.
  info = loginOf(*device);
  info.ip2 = kNobody;
  info.body = "<config/>";
  EXPECT_EQ(manager_->SendDeviceApi(info, "SetDateAndTime"), 4);
  EXPECT_EQ(device->requests("SetDateAndTime").size(), 2u);

  // A login that succeeded on the first address leaves the status as the caller set it.
  const PreviewLogin login = previewLogin(info);
  EXPECT_TRUE(login.created);
  EXPECT_EQ(login.status, 0);
  EXPECT_TRUE(login.device && !login.link);
  EXPECT_TRUE(login.closed);
}

TEST_F(SessionOperationsTest, AnotherDeviceOnTheSecondAddressGetsNoCredentials) {
  const std::uint16_t port = freePort();
  const auto device = addDevice(41, [port](SimDeviceConfig& c) { c.dataPort = port; });
  const auto stranger = addDevice(42, [port](SimDeviceConfig& c) {
    c.dataPort = port;
    c.productType = 0x5220;
    c.password = "Sim-Pass-1";
  });
  ASSERT_EQ(device->dataPort(), stranger->dataPort());
  MOVANTA::DEVICE_LOGIN_INFO info = loginOf(*device);
  info.ip2 = stranger->address();
  info.body = "<config/>";
  // Nothing known of the device yet: its first address is asked for its greeting.
  EXPECT_EQ(manager_->SendDeviceApi(info, "SetDateAndTime"), 4);
  // Known now: the stranger is turned away again without another look at the first address.
  EXPECT_EQ(manager_->SendDeviceApi(info, "SetDateAndTime"), 4);
  EXPECT_EQ(logins(*stranger), 0u);
  EXPECT_TRUE(stranger->requests("SetDateAndTime").empty());
  EXPECT_EQ(device->requests("SetDateAndTime").size(), 2u);

  // The device itself on its second address greets as it does on the first one and names
  // itself in its login reply: it serves the request there. (A simulator of its own: one
  // simulator holds a MAC once.)
  DeviceSimulator otherSide;
  SimDeviceConfig same = device->config();
  same.address = DeviceSimulator::loopbackAddress(43, kBase);
  same.dataPort = port;
  same.httpPort = 0;
  std::string error;
  const auto twin = otherSide.addDevice(same, &error);
  ASSERT_TRUE(twin) << error;
  info.ip2 = twin->address();
  EXPECT_EQ(manager_->SendDeviceApi(info, "SetDateAndTime"), 4);
  EXPECT_EQ(twin->requests("SetDateAndTime").size(), 1u);
  EXPECT_EQ(device->requests("SetDateAndTime").size(), 2u);
}

// An impostor on the second address: another device that greets exactly as the searched one does.
// Its login reply names another MAC, so the connection is closed before the request goes, and
// its greeting is never taken for the device's.
TEST_F(SessionOperationsTest, AnImpostorOnTheSecondAddressIsNeverSentTheRequest) {
  const std::uint16_t port = freePort();
  const auto device = addDevice(44, [port](SimDeviceConfig& c) { c.dataPort = port; });
  const auto impostor = addDevice(45, [port](SimDeviceConfig& c) {
    c.dataPort = port;
    c.deviceNumber = 1000 + 44;  // the same greeting
  });
  MOVANTA::DEVICE_LOGIN_INFO info = loginOf(*device);
  info.ip2 = impostor->address();
  info.body = "<config/>";

  // The first address unreachable and nothing known yet: the second is tried, and refused.
  info.ip = kNobody;
  EXPECT_EQ(manager_->SendDeviceApi(info, "SetDateAndTime"), 5);
  EXPECT_TRUE(impostor->requests("SetDateAndTime").empty());

  // The device on its first address: known from then on.
  info.ip = device->address();
  EXPECT_EQ(manager_->SendDeviceApi(info, "SetDateAndTime"), 4);
  EXPECT_EQ(device->requests("SetDateAndTime").size(), 1u);
  // The impostor greets as the device does, so it is tried first; its login reply gives it away
  // and the first address serves.
  EXPECT_EQ(manager_->SendDeviceApi(info, "SetDateAndTime"), 4);
  EXPECT_EQ(device->requests("SetDateAndTime").size(), 2u);
  EXPECT_TRUE(impostor->requests("SetDateAndTime").empty());
  // Nothing at all goes over a connection whose login named another device.
  for (const SimRequest& r : impostor->requests()) EXPECT_EQ(r.command, "Login") << r.command;

  // A preview login (CreateDevice) on the impostor alone fails the same way.
  info.ip = kNobody;
  const PreviewLogin login = previewLogin(info);
  EXPECT_FALSE(login.created);
  EXPECT_EQ(login.status, 5);
  EXPECT_FALSE(login.device);
  EXPECT_FALSE(login.link);
}

// ---- HTTP requests -------------------------------------------------------------------------

TEST_F(SessionOperationsTest, DeviceInformationAndTimeOverHttp) {
  const auto device = addDevice(50, [](SimDeviceConfig& c) { c.name = "Gate-West"; });
  MOVANTA::DEVICE_LOGIN_INFO info = loginOf(*device);
  CMarkupSTL reply;
  ASSERT_TRUE(manager_->GetDeviceInfo(info, reply));
  EXPECT_EQ(CDeviceManager::ParseDeviceName(reply), "Gate-West");
  CMarkupSTL empty;
  EXPECT_EQ(CDeviceManager::ParseDeviceName(empty), "");

  std::string time = "unchanged";
  ASSERT_TRUE(manager_->GetDeviceTime(info, time));
  EXPECT_EQ(time, "2024-01-01 12:00:00");
  // A reply without the current time leaves the text as it was.
  device->setSetting("DateAndTime", "<?xml version=\"1.0\"?><config><time><synchronizeInfo/></time></config>");
  time = "unchanged";
  EXPECT_FALSE(manager_->GetDeviceTime(info, time));
  EXPECT_EQ(time, "unchanged");
  // A second address that does not answer on the HTTP port: the first one is asked.
  info.ip2 = kNobody;
  EXPECT_TRUE(manager_->GetDeviceInfo(info, reply));
  // Wrong credentials: false, nothing parsed.
  info.password.assign(std::string("Wrong-Pass-9"));
  EXPECT_FALSE(manager_->GetDeviceInfo(info, reply));
}

TEST_F(SessionOperationsTest, SecurityQuestionsOverHttp) {
  const auto device = addDevice(51);
  auto record = std::make_shared<zyr::DeviceInfo>();
  record->mac = device->mac();
  record->ip = device->address();
  record->httpPort = device->httpPort();
  record->dataPort = device->dataPort();
  CMarkupSTL reply;
  EXPECT_EQ(manager_->GetSecurityQuestion(record, "admin", device->password(), reply), 200);
  EXPECT_NE(reply.GetDoc().find("questionID"), std::string::npos);
  const std::string body =
      "<?xml version=\"1.0\"?><config><securityQuestion><question type=\"list\" count=\"1\"><item>"
      "<questionID>2</questionID><answer>c2VjcmV0</answer></item></question></securityQuestion></config>";
  EXPECT_EQ(manager_->SetSecurityQuestion(record, "admin", device->password(), body, reply), 200);
  EXPECT_EQ(device->requests("SetSecurityQuestion").back().body, body);
  EXPECT_EQ(manager_->GetSecurityQuestion(record, "admin", "Wrong-Pass-9", reply), 401);
  EXPECT_EQ(manager_->GetSecurityQuestion(nullptr, "admin", device->password(), reply), -1);
}

TEST_F(SessionOperationsTest, ActivationReportsTheLibrarysResult) {
  auto record = std::make_shared<zyr::DeviceInfo>();
  record->mac = std::string(80, 'A');
  record->ip = kNobody;
  record->httpPort = 80;
  // The search library is not started here, and its answer is passed on as it is.
  const int result = manager_->activateDevice(record, "New-Pass-1", false);
  EXPECT_NE(result, kDrelixActivated);
  const auto records = recorder_.records();
  ASSERT_FALSE(records.empty());
  EXPECT_EQ(records.back().kind, MOVANTA::kCfgActivation);
  EXPECT_EQ(records.back().value, result);
  EXPECT_EQ(std::string(records.back().mac), std::string(63, 'A'));
  EXPECT_STREQ(records.back().ip, "");
}

TEST_F(SessionOperationsTest, TheLogHoldsNoPassword) {
  testsupport::LogCapture log;
  const auto device = addDevice(52, [](SimDeviceConfig& c) { c.password = "Zq9-Unique-Secret"; });
  MOVANTA::DEVICE_LOGIN_INFO info = loginOf(*device);
  info.body = "<config/>";
  manager_->SetDateAndTime(info);
  info.ip2 = kNobody;
  manager_->SetImageOsdConfig(info);
  info.password.assign(std::string("Zq9-Wrong-Secret"));
  manager_->SetDateAndTime(info);
  CMarkupSTL reply;
  manager_->GetDeviceInfo(info, reply);
  EXPECT_FALSE(log.contains("Zq9-"));
  EXPECT_TRUE(log.contains("login failed"));
}

// ---- further operations --------------------------------------------------------------------

TEST_F(SessionOperationsTest, ConfigurationReadsAndTheStreamSetting) {
  const auto device = addDevice(60);
  MOVANTA::DEVICE_LOGIN_INFO info = loginOf(*device);
  const auto replies = manager_->ReadDeviceConfigs(info);
  EXPECT_NE(replies[0].find("200"), std::string::npos);
  EXPECT_NE(replies[1].find("<streams"), std::string::npos) << replies[1];
  EXPECT_NE(replies[2].find("image"), std::string::npos);
  auto records = recorder_.records();
  ASSERT_FALSE(records.empty());
  EXPECT_EQ(records.back().kind, MOVANTA::kCfgConfigRead);
  EXPECT_EQ(records.back().value, 3);
  EXPECT_TRUE(manager_->IsSpecialProtocolProduct(info));

  // A read the device never answers well is tried twice, then reported failed.
  device->setSetting("StreamCaps", "");
  manager_->ReadDeviceConfigs(info);
  EXPECT_EQ(recorder_.records().back().value, 12);
  EXPECT_EQ(device->requests("GetStreamCaps").size(), 3u);

  SimFramedFaults faults;
  faults.apiFailures = 1;
  device->setFramedFaults(faults);
  info.body = "<?xml version=\"1.0\"?><config><streams/></config>";
  manager_->SetVideoStreamConfig(info);
  EXPECT_EQ(settingResults(device->mac()), std::vector<int>{4});
  EXPECT_EQ(device->requests("SetVideoStreamConfig").size(), 2u);
}

TEST_F(SessionOperationsTest, AFramedUpgradeRefusesAPackageForAnotherProduct) {
  const auto device = addDevice(61);
  const std::uint32_t product = device->config().productType;
  const auto refused = [&](std::string package, const char* version, int upgradeType) {
    MOVANTA::DEVICE_LOGIN_INFO info = loginOf(*device);
    info.body = std::move(package);
    manager_->setUpgradeType(upgradeType);
    manager_->UpgradeDevice(info, version);
    manager_->setUpgradeType(0);
    const auto records = recorder_.records();
    return !records.empty() && records.back().kind == MOVANTA::kCfgBatchStep && records.back().value == 10;
  };
  const auto withTrailer = [](std::string package, std::uint32_t type) {
    std::string trailer(64, '\0');
    const std::uint32_t words[] = {0x64616568, 0, type};
    std::memcpy(trailer.data(), words, sizeof words);
    return package + trailer;
  };
  const auto withShortTrailer = [](std::string package, std::uint32_t kind, std::uint32_t type) {
    std::string trailer(16, '\0');
    const std::uint32_t words[] = {0x64616568, kind, 0, type};
    std::memcpy(trailer.data(), words, sizeof words);
    return package + trailer;
  };
  const std::string plain(4096, 'F');
  const std::string gzip = std::string("\x1f\x8b\x08\x00\0\0\0\0\0\x03", 10) + std::string(4086, 'G');
  struct Row {
    std::string package;
    const char* version;
    int upgradeType;
  };
  const std::vector<Row> rows = {
      {"short", "5.2.0", 0},
      {plain, "5.2.0", 0},                                // no trailer
      {withTrailer(plain, product + 1), "5.2.0", 0},      // another product
      {withTrailer(gzip, product), "4.0.1", 0},           // old firmware takes no gzip package
      {withTrailer(plain, product), "4.5.0", 0},          // newer firmware takes only gzip
      {withShortTrailer(plain, 3, product), "5.2.0", 1},  // short trailer of another kind
      {withShortTrailer(plain, 2, product + 1), "5.2.0", 1},
      {withTrailer(plain, product), "5.2.0", 1},  // the long trailer where the short one belongs
  };
  for (std::size_t i = 0; i < rows.size(); ++i)
    EXPECT_TRUE(refused(rows[i].package, rows[i].version, rows[i].upgradeType)) << "row " << i;
  EXPECT_EQ(device->upgradeRecord().sessions, 0);
  EXPECT_EQ(manager_->GetLinkState(), 4);
  EXPECT_TRUE(manager_->IsDeviceClosed());
}

struct FramedUpgradeRow {
  int index;
  const char* name;
  std::uint32_t silentFromBlock;  // 0: every block acknowledged
  int lastAcknowledgeDelayMs;     // the device's install time after its 98 %
  int status;
};

class FramedUpgradeTest : public SessionOperationsTest, public ::testing::WithParamInterface<FramedUpgradeRow> {};

// The wait for a silent device is far shorter here than the device's install time after its 98 %:
// that time is bounded by the device layer's own finishing wait, not by the stall limit.
TEST_P(FramedUpgradeTest, BlocksUntilTheDeviceSaysDone) {
  const FramedUpgradeRow& row = GetParam();
  NetDeviceTimeouts timeouts;
  timeouts.loginMs = 2000;
  timeouts.replyMs = 2000;
  timeouts.upgradeFinishSmallMs = 5000;
  CNetDVSDevice::SetDefaultTimeouts(timeouts);
  const auto device = addDevice(row.index);
  SimUpgrade upgrade;
  upgrade.reboot = false;
  upgrade.silentFromBlock = row.silentFromBlock;
  upgrade.lastAcknowledgeDelayMs = row.lastAcknowledgeDelayMs;
  device->setUpgrade(upgrade);
  manager_->setUpgradeStallLimit(300ms);

  std::string payload(2345, '\0');
  for (std::size_t i = 0; i < payload.size(); ++i) payload[i] = static_cast<char>(i * 13);
  std::string trailer(64, '\0');
  const std::uint32_t words[] = {0x64616568, 0, device->config().productType};
  std::memcpy(trailer.data(), words, sizeof words);
  MOVANTA::DEVICE_LOGIN_INFO info = loginOf(*device);
  info.body = payload + trailer;
  manager_->UpgradeDevice(info, "5.2.0");
  manager_->setUpgradeStallLimit(120s);

  const auto records = recorder_.records();
  ASSERT_FALSE(records.empty());
  EXPECT_EQ(records.back().kind, MOVANTA::kCfgBatchStep);
  EXPECT_EQ(records.back().value, row.status) << row.name;
  const SimUpgradeRecord seen = device->upgradeRecord();
  EXPECT_EQ(seen.blocks, 100) << row.name;
  EXPECT_TRUE(seen.inOrder);
  EXPECT_EQ(seen.bytes, payload.size());  // the trailer stays behind
}

INSTANTIATE_TEST_SUITE_P(Rows, FramedUpgradeTest,
                         ::testing::Values(FramedUpgradeRow{63, "done", 0, 0, 2},
                                           FramedUpgradeRow{64, "long install", 0, 1500, 2},
                                           FramedUpgradeRow{65, "silent at half", 50, 0, 11}),
                         [](const auto& param) { return std::to_string(param.index); });

TEST_F(SessionOperationsTest, PasswordAndUserChangesOverTheFramedProtocol) {
  const auto device = addDevice(62);
  MOVANTA::DEVICE_LOGIN_INFO info = loginOf(*device);
  testsupport::LogCapture log;
  // Older firmware is refused before anything is sent.
  manager_->ModifyPassword(info, "5.0.9", zyr::SecretText(std::string("Next-Pass-2")));
  EXPECT_EQ(settingResults(device->mac()), std::vector<int>{13});
  EXPECT_TRUE(device->requests("ModifyPassword").empty());

  manager_->ModifyPassword(info, "5.2.0", zyr::SecretText(std::string("Next-Pass-2")));
  EXPECT_EQ(settingResults(device->mac()).back(), 4);
  EXPECT_EQ(device->password(), "Next-Pass-2");
  // The old password is wrong now: the login fails and nothing changes.
  manager_->ModifyPassword(info, "5.2.0", zyr::SecretText(std::string("Third-Pass-3")));
  EXPECT_NE(settingResults(device->mac()).back(), 4);
  EXPECT_EQ(device->password(), "Next-Pass-2");

  info.password.assign(std::string("Next-Pass-2"));
  manager_->ModifyIntegrateUser(info);
  EXPECT_EQ(settingResults(device->mac()).back(), 4);
  const std::string users = device->setting("IntegrateUser");
  EXPECT_NE(users.find("<userName type=\"string\" maxLen=\"15\">admin</userName>"), std::string::npos) << users;
  EXPECT_NE(users.find("maxCount=\"16\""), std::string::npos);
  EXPECT_FALSE(log.contains("Next-Pass-2"));

  // A password that holds the end of a CDATA section still arrives whole.
  device->setPassword("Pa]]>ss-4");
  info.password.assign(std::string("Pa]]>ss-4"));
  manager_->ModifyIntegrateUser(info);
  EXPECT_EQ(settingResults(device->mac()).back(), 4);
  EXPECT_EQ(textAt(device->setting("IntegrateUser"), {"config", "user", "item", "password"}), "Pa]]>ss-4");

  // Values the device hands back into the password change never take a password's place.
  device->setSetting("Users",
                     "<?xml version=\"1.0\"?><config><user><item><userType>administrator</userType>"
                     "<macBindSwitch>true</macBindSwitch><clientMacAddr><![CDATA[<old-password/>]]></clientMacAddr>"
                     "</item></user></config>");
  manager_->ModifyPassword(info, "5.2.0", zyr::SecretText(std::string("Fifth-Pass-5")));
  EXPECT_EQ(settingResults(device->mac()).back(), 4);
  EXPECT_EQ(device->password(), "Fifth-Pass-5");
  const std::string change = device->requests("ModifyPassword").back().body;
  EXPECT_EQ(textAt(change, {"config", "clientMacAddr"}), "<old-password/>");
  EXPECT_EQ(textAt(change, {"config", "macBindSwitch"}), "true");
  const CBase64Codec codec;
  EXPECT_EQ(textAt(change, {"config", "userPassword", "oldPassword"}), codec.encode("Pa]]>ss-4"));
  EXPECT_EQ(textAt(change, {"config", "userPassword", "password"}), codec.encode("Fifth-Pass-5"));
}

struct RecorderRow {
  int index;
  std::uint32_t refusal;  // the recorder's failure code, 0 for none
  int status;
  int installQueries = 0;          // progress queries answered below 100 % after the last block
  std::uint32_t queryRefusal = 0;  // the failure code of the progress query, 0 for none
};

class RecorderUpgradeTest : public SessionOperationsTest, public ::testing::WithParamInterface<RecorderRow> {};

TEST_P(RecorderUpgradeTest, BlocksUntilTheRecorderSaysDone) {
  const RecorderRow& row = GetParam();
  const auto device = addDevice(row.index, [](SimDeviceConfig& c) { c.dvr = true; });
  SimFramedFaults faults;
  faults.upgradeError = row.refusal;
  device->setFramedFaults(faults);
  SimUpgrade upgrade;
  upgrade.reboot = false;
  upgrade.recorderInstallQueries = row.installQueries;
  upgrade.recorderQueryError = row.queryRefusal;
  device->setUpgrade(upgrade);
  MOVANTA::DEVICE_LOGIN_INFO info = loginOf(*device);
  std::string package(1234, '\0');
  for (std::size_t i = 0; i < package.size(); ++i) package[i] = static_cast<char>(i * 7);
  info.body = package;
  manager_->UpgradeRecorder(info);
  const auto records = recorder_.records();
  ASSERT_FALSE(records.empty());
  EXPECT_EQ(records.back().kind, MOVANTA::kCfgBatchStep);
  EXPECT_EQ(records.back().value, row.status);
  if (row.refusal == 0) {
    EXPECT_EQ(device->setting("Firmware"), package);
  }
  // The progress is asked after the last block until the recorder is done or refuses.
  std::size_t queries = 0;
  for (const auto& request : device->requests()) queries += request.commandId == 0xA05 ? 1 : 0;
  const std::size_t expected = row.refusal != 0 ? 0u : row.queryRefusal != 0 ? 1u : row.installQueries + 1u;
  EXPECT_EQ(queries, expected);
}

INSTANTIATE_TEST_SUITE_P(Rows, RecorderUpgradeTest,
                         ::testing::Values(RecorderRow{70, 0, 2}, RecorderRow{71, 255, 101}, RecorderRow{72, 21, 102},
                                           RecorderRow{73, 9, 11}, RecorderRow{76, 0, 2, 3},
                                           RecorderRow{77, 0, 101, 0, 255}, RecorderRow{78, 0, 102, 0, 21}),
                         [](const auto& param) { return std::to_string(param.index); });

TEST_F(SessionOperationsTest, PlainHttpRequestsTheImageEditAndTheUploadForm) {
  const auto device = addDevice(74);
  MOVANTA::DEVICE_LOGIN_INFO info = loginOf(*device);
  std::string reply;
  EXPECT_EQ(manager_->HttpRequestByPath(info, false, "/GetUsers", "", reply), 200);
  EXPECT_NE(reply.find("administrator"), std::string::npos);
  const std::size_t before = device->requestCount();
  // Another host on the same port: a path must never lead the credentials there.
  const auto other = addDevice(80, [&](SimDeviceConfig& c) { c.httpPort = device->httpPort(); });
  ASSERT_EQ(other->httpPort(), device->httpPort());
  const std::string otherHost = "//" + other->address() + "/GetUsers";
  for (const std::string& path :
       {std::string("GetUsers"), std::string("/../GetUsers"), "http://" + other->address() + "/GetUsers",
        std::string("/GetUsers?x=1"), otherHost, "/a" + otherHost, std::string("")})
    EXPECT_EQ(manager_->HttpRequestByPath(info, false, path, "", reply), -1) << path;
  EXPECT_EQ(device->requestCount(), before);
  EXPECT_EQ(other->requestCount(), 0u);

  CMarkupSTL edits(
      "<config><image><sharpen><switch>false</switch><value>77</value></sharpen>"
      "<denoise><switch>true</switch><value>12</value></denoise></image></config>");
  manager_->EditImageConfig(info, edits);
  EXPECT_EQ(settingResults(device->mac()).back(), 4);
  const std::string image = device->setting("ImageConfig");
  EXPECT_NE(image.find("<sharpen><switch type=\"boolean\">false</switch><value"), std::string::npos) << image;
  EXPECT_NE(image.find(">77</value></sharpen>"), std::string::npos) << image;
  EXPECT_NE(image.find(">12</value></denoise>"), std::string::npos) << image;

  // Every request used the device's own challenge: none carried Basic credentials.
  for (const auto& request : device->requests()) {
    const auto authorization = request.headers.find("authorization");
    if (authorization != request.headers.end()) {
      EXPECT_EQ(authorization->second.rfind("Basic", 0), std::string::npos);
    }
  }

  const std::string package = std::string("\x1f\x8b\x08\x00", 4) + std::string(500, 'P') + "\r\n--tail";
  info.body = package;
  manager_->UploadFirmware(info, "fw\"\r\n.bin");
  EXPECT_EQ(recorder_.records().back().kind, MOVANTA::kCfgBatchStep);
  EXPECT_EQ(recorder_.records().back().value, 2);
  EXPECT_EQ(device->setting("Firmware"), package);
  const auto upload = device->requests("UpdateFirmware");
  ASSERT_FALSE(upload.empty());
  EXPECT_NE(upload.back().body.find("filename=\"fw.bin\""), std::string::npos);
}

TEST_F(SessionOperationsTest, AnUploadWaitsWhileTheDeviceChecksThePackage) {
  const auto device = addDevice(79);
  // Longer than the silence any other request allows.
  SimFaults faults;
  faults.delayMs = 5500;
  device->setFaults(faults);
  MOVANTA::DEVICE_LOGIN_INFO info = loginOf(*device);
  const std::string package = std::string("\x1f\x8b\x08\x00", 4) + std::string(300, 'Q');
  info.body = package;
  manager_->UploadFirmware(info, "fw.bin");
  ASSERT_FALSE(recorder_.records().empty());
  EXPECT_EQ(recorder_.records().back().kind, MOVANTA::kCfgBatchStep);
  EXPECT_EQ(recorder_.records().back().value, 2);
  EXPECT_EQ(device->setting("Firmware"), package);
}

std::string itemWord(std::uint32_t value) {
  return std::string{static_cast<char>(value), static_cast<char>(value >> 8), static_cast<char>(value >> 16),
                     static_cast<char>(value >> 24)};
}

std::string configItem(std::uint32_t id, const std::string& bytes) {
  return itemWord(id) + itemWord(static_cast<std::uint32_t>(bytes.size())) + bytes;
}

TEST_F(SessionOperationsTest, ConfigurationItemsAgainstTheDevicesLimits) {
  const auto device = addDevice(75);
  struct Row {
    std::string body;
    int status;
    bool stored;
  };
  const std::vector<Row> rows = {
      {configItem(0x0701, itemWord(26)), 14, false},                                       // frame rate over 25
      {configItem(0x0702, itemWord(9000)), 14, false},                                     // bit rate over 8192
      {configItem(0x0702, itemWord(2048)) + configItem(0x0701, itemWord(30)), 14, false},  // one of two over
      {configItem(0x0701, itemWord(20)), 4, true},
      {configItem(0x0702, itemWord(8192)), 4, true},                // at the limit
      {configItem(0x0701, itemWord(12)).substr(0, 10), 13, false},  // a length past the end
      {std::string(), 13, false},
      {configItem(0x0701, itemWord(30) + itemWord(0)), 13, false},  // a limited item of two words
      {configItem(0x0500, "image") + configItem(0x0702, std::string(2, '\x7f')), 13, false},
  };
  const auto writes = [&] {
    std::size_t count = 0;
    for (const auto& request : device->requests()) count += request.commandId == 0x408 ? 1 : 0;
    return count;
  };
  for (const Row& row : rows) {
    const std::string before = device->setting("FramedConfig");
    const std::size_t writesBefore = writes();
    const int ended = device->framedConnectionsEnded();
    MOVANTA::DEVICE_LOGIN_INFO info = loginOf(*device);
    info.body = row.body;
    manager_->WriteLimitedConfig(info);
    EXPECT_EQ(settingResults(device->mac()).back(), row.status) << testing::PrintToString(row.body);
    ASSERT_TRUE(connectionHandled(*device, ended));
    EXPECT_EQ(writes(), writesBefore + (row.stored ? 1u : 0u));
    if (row.stored) {
      EXPECT_NE(device->setting("FramedConfig").find(row.body), std::string::npos);
    } else {
      EXPECT_EQ(device->setting("FramedConfig"), before);
    }
  }

  MOVANTA::DEVICE_LOGIN_INFO info = loginOf(*device);
  testsupport::LogCapture log;
  const int ended = device->framedConnectionsEnded();
  manager_->WritePasswordItem(info, zyr::SecretText(std::string("Item-Pass-7")));
  EXPECT_EQ(settingResults(device->mac()).back(), 4);
  ASSERT_TRUE(connectionHandled(*device, ended));
  EXPECT_EQ(device->password(), "Item-Pass-7");
  manager_->WritePasswordItem(loginOf(*device), zyr::SecretText(std::string(36, 'x')));
  EXPECT_EQ(settingResults(device->mac()).back(), 13);
  EXPECT_EQ(device->password(), "Item-Pass-7");
  EXPECT_FALSE(log.contains("Item-Pass-7"));
}

TEST_F(SessionOperationsTest, AReadThatCannotLogInIsAFailedRead) {
  const auto device = addDevice(90);
  MOVANTA::DEVICE_LOGIN_INFO info = loginOf(*device);
  info.password.assign(std::string("Wrong-Pass-9"));
  testsupport::LogCapture log;
  manager_->ReadDeviceConfigs(info);
  EXPECT_EQ(recorder_.records().back().kind, MOVANTA::kCfgConfigRead);
  EXPECT_EQ(recorder_.records().back().value, 12);
  EXPECT_TRUE(manager_->ReadImageConfig(info).empty());
  EXPECT_EQ(recorder_.records().back().value, 12);
  EXPECT_TRUE(log.contains("get info failed, mac: " + device->mac() + ", api: GetStreamCaps"));
}

// Counts the pictures presented for one window.
struct PictureTarget : VideoPresentTarget {
  void presentFrame(const QImage& picture, const PresentInfo&) override {
    if (!picture.isNull()) ++pictures;
    cleared = picture.isNull();
  }
  std::atomic<int> pictures{0};
  std::atomic<bool> cleared{false};
};

// The framed live view end to end: the simulated camera's H.264 frames are decoded and drawn
// into the preview window, without a decode failure, and the stop clears the window.
TEST_F(SessionOperationsTest, AFramedPreviewShowsTheCamerasPicture) {
  auto device = addDevice(71);
  ASSERT_TRUE(device);
  SimFramedFaults faults = device->framedFaults();
  faults.h264Video = true;
  faults.frameIntervalMs = 20;
  device->setFramedFaults(faults);
  constexpr std::uintptr_t kWindow = 0x7171;
  PictureTarget target;
  VideoWindowRegistry::attach(kWindow, &target);
  manager_->SetPlayWindow(kWindow, 0, 0, 320, 180);
  testsupport::LogCapture log;
  manager_->StartPreview(loginOf(*device), false);
  const auto records = recorder_.records();
  ASSERT_FALSE(records.empty());
  EXPECT_EQ(records.back().kind, MOVANTA::kCfgPreviewResult);
  EXPECT_EQ(records.back().value, 1);
  EXPECT_TRUE(testsupport::waitFor([&] { return target.pictures.load() >= 10; }, 20s)) << target.pictures.load();
  manager_->StopPreview();
  EXPECT_TRUE(target.cleared.load());
  manager_->SetPlayWindow(0, 0, 0, 0, 0);
  VideoWindowRegistry::detach(kWindow, &target);
  EXPECT_FALSE(log.contains("decoding a frame"));
}

}  // namespace
