// The device manager's operations against simulated devices: every request by MAC in its
// synchronous and asynchronous form, the address choice, the password bodies and their limits,
// the framed login and QR import, the worker's order and its shut-down, and a clean log.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <pugixml.hpp>
#include <thread>

#include "FramedTestSupport.h"
#include "SimTestSupport.h"
#include "core/text/CBase64Codec.h"
#include "device/manager/DeviceAddress.h"
#include "device/manager/DeviceManager.h"
#include "device/manager/PasswordCipher.h"

namespace {

using namespace std::chrono_literals;
using simtest::DeadEndpoint;
using simtest::LogCapture;
using zyr::DeviceManager;

// An upper limit for a callback that fails to come; a wait ends as soon as its count is reached.
constexpr auto kCallbackWait = 10s;

// One callback's arrival.
struct Arrival {
  // The number handed to Arrivals::callback. It ties an arrival to the call that caused it, which
  // the order checks rely on.
  int tag = 0;
  std::string mac;
  int status = 0;
  // Tag name of the reply's first element; stays empty when the callback got no document or one
  // without an element.
  std::string root;
  // Taken inside the callback, so it names the thread that ran it and not the one that queued the
  // call.
  std::thread::id thread;
};

// Collects callbacks from the worker; every wait is bounded. The callbacks share its state, so
// a worker that is still returning from one never touches a collector that is gone.
class Arrivals {
 public:
  DeviceApiCallback callback(int tag) {
    return [state = state_, tag](const std::string& mac, int status, const XmlDocPtr& reply) {
      Arrival a{tag, mac, status, std::string(), std::this_thread::get_id()};
      if (reply) {
        // The position is rewound first, because FindElem goes on from wherever the document was
        // last left.
        reply->ResetPos();
        if (reply->FindElem()) a.root = reply->GetTagName();
      }
      {
        std::lock_guard guard(state->mutex);
        state->arrivals.push_back(a);
      }
      // Sent after the lock is released, so a woken waiter need not wait for the mutex again.
      state->changed.notify_all();
    };
  }
  // True once at least n callbacks have arrived, counting those that came before the call; false
  // when the limit passes first. It does not show that no more will come, so tests needing an
  // exact count call stop first and then look at all().
  bool waitForCount(std::size_t n, std::chrono::milliseconds limit = kCallbackWait) {
    std::unique_lock lock(state_->mutex);
    return state_->changed.wait_for(lock, limit, [&] { return state_->arrivals.size() >= n; });
  }
  // Returns a copy made under the lock, so the caller can walk it while the worker may still be
  // adding arrivals.
  std::vector<Arrival> all() const {
    std::lock_guard guard(state_->mutex);
    return state_->arrivals;
  }

 private:
  struct State {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<Arrival> arrivals;
  };
  std::shared_ptr<State> state_ = std::make_shared<State>();
};

// The commands a device received, a repeat of the same command (the authentication round) once.
std::vector<std::string> commandsSeen(const SimDevice& device) {
  std::vector<std::string> out;
  for (const SimRequest& r : device.requests()) {
    // The device lists its framed-protocol requests in the same place; they are left out here.
    if (r.protocol != "http") continue;
    // Only neighbours are compared: A, A, B, A becomes A, B, A. A command that was really sent
    // twice in a row therefore shows up once, so this list cannot prove that a call was not
    // repeated.
    if (out.empty() || out.back() != r.command) out.push_back(r.command);
  }
  return out;
}

class DeviceManagerFixture : public ::testing::Test {
 protected:
  // The time-outs are shortened for HTTP and for the framed login, because many tests wait for one
  // of them to run out.
  void SetUp() override {
    framedtest::useQuickSettings();
    manager_.setHttpOptions(simtest::quickOptions());
    manager_.setLoginTimeoutMs(1000);
  }

  // A simulated device and its record in the manager's list.
  std::shared_ptr<SimDevice> addDevice(int index, const std::function<void(SimDeviceConfig&)>& tweak = nullptr) {
    SimDeviceConfig config = simtest::deviceConfig(index);
    // The address is derived from the index, so two devices of one test need different indexes.
    // The tweak runs afterwards and can override this or any other setting before the device is
    // created.
    config.address = DeviceSimulator::loopbackAddress(index, "127.61.0.2");
    if (tweak) tweak(config);
    std::string error;
    auto device = sim_.addDevice(config, &error);
    // A failure is recorded but does not end the test, since an ASSERT cannot be used in a
    // function that returns a value. Callers get null and have to check it themselves.
    EXPECT_TRUE(device) << error;
    if (device) manager_.addOrUpdateDevice(recordOf(*device));
    return device;
  }

  // Builds a new record on each call. Changing it has no effect on the manager until it is handed
  // to addOrUpdateDevice, which is how the tests replace a port or an address.
  static zyr::DeviceInfoPtr recordOf(const SimDevice& device) {
    auto info = std::make_shared<zyr::DeviceInfo>(device.mac());
    info->ip = device.address();
    info->httpPort = device.httpPort();
    info->dataPort = device.dataPort();
    info->productModel = device.config().model;
    return info;
  }

  // The record with ip and ip2 replaced.
  void setAddresses(const SimDevice& device, const std::string& ip, const std::string& ip2) {
    // Starts from the full record so that the ports and the model stay those of the device and
    // only the addresses differ.
    auto info = recordOf(device);
    info->ip = ip;
    info->ip2 = ip2;
    manager_.addOrUpdateDevice(info);
  }

  DeviceSimulator sim_;
  DeviceManager manager_;  // declared last: its worker is gone before the simulator
};

// ---- every request by MAC, synchronous and asynchronous ----------------------------------

using SyncCall = std::function<int(DeviceManager&, const std::string& mac, const std::string& user,
                                   const std::string& password, CMarkupSTL& reply)>;
using AsyncCall = std::function<int(DeviceManager&, const std::string& mac, const std::string& user,
                                    const std::string& password, DeviceApiCallback callback)>;

// One row of the operation table. The manager's methods differ in their parameters, so each row
// wraps them in lambdas of one shape, and a single test body can drive them all.
struct Operation {
  // Becomes part of the generated test name, so it may hold only letters, digits and underscores.
  const char* name;
  SyncCall sync;
  AsyncCall async;                    // empty: no asynchronous twin
  std::vector<std::string> commands;  // what a well-behaved device receives
  std::vector<std::string> on500;     // what a device that answers 500 to everything receives
};

const std::string kVideoBody = std::string(DeviceApi::xmlHeader) + "<config><streams/></config>";
const std::string kImageBody =
    std::string(DeviceApi::xmlHeader) + "<config><image><bright>60</bright></image></config>";

std::vector<Operation> operations() {
  using M = DeviceManager;
  using S = const std::string&;
  // The two command lists differ where a call sends more than one command. The image calls try the
  // form with the channel first and then the plain one, so a device answering 500 sees both. A
  // password change reads the user list first, so a 500 there ends it before ModifyPassword is
  // sent.
  return {
      {"GetLoadInfo",
       [](M& m, S mac, S u, S p, CMarkupSTL& r) { return m.getLoadInfo(mac, u, p, r); },
       nullptr,
       {"GetLoadInfo"},
       {"GetLoadInfo"}},
      {"GetStreamCaps",
       [](M& m, S mac, S u, S p, CMarkupSTL& r) { return m.getStreamCaps(mac, u, p, r); },
       [](M& m, S mac, S u, S p, DeviceApiCallback c) { return m.getStreamCapsAsync(mac, u, p, std::move(c)); },
       {"GetStreamCaps"},
       {"GetStreamCaps"}},
      {"GetVideoStreamConfig",
       [](M& m, S mac, S u, S p, CMarkupSTL& r) { return m.getVideoStreamConfig(mac, u, p, r); },
       [](M& m, S mac, S u, S p, DeviceApiCallback c) { return m.getVideoStreamConfigAsync(mac, u, p, std::move(c)); },
       {"GetVideoStreamConfig"},
       {"GetVideoStreamConfig"}},
      {"SetVideoStreamConfig",
       [](M& m, S mac, S u, S p, CMarkupSTL& r) { return m.setVideoStreamConfig(mac, u, p, kVideoBody, r); },
       [](M& m, S mac, S u, S p, DeviceApiCallback c) {
         return m.setVideoStreamConfigAsync(mac, u, p, kVideoBody, std::move(c));
       },
       {"SetVideoStreamConfig"},
       {"SetVideoStreamConfig"}},
      {"GetSpecialProtocolProduct",
       [](M& m, S mac, S u, S p, CMarkupSTL& r) { return m.getSpecialProtocolProduct(mac, u, p, r); },
       nullptr,
       {"GetSpecialProtocolProduct"},
       {"GetSpecialProtocolProduct"}},
      {"GetBitRateLists",
       [](M& m, S mac, S u, S p, CMarkupSTL& r) { return m.getBitRateLists(mac, u, p, 1, "1920x1080", "h264", r); },
       [](M& m, S mac, S u, S p, DeviceApiCallback c) {
         return m.getBitRateListsAsync(mac, u, p, 1, "1920x1080", "h264", std::move(c));
       },
       {"GetBitRateLists"},
       {"GetBitRateLists"}},
      {"GetImageConfig",
       [](M& m, S mac, S u, S p, CMarkupSTL& r) { return m.getImageConfig(mac, u, p, 1, r); },
       [](M& m, S mac, S u, S p, DeviceApiCallback c) { return m.getImageConfigAsync(mac, u, p, std::move(c), 1); },
       {"GetImageConfigEx/1"},
       {"GetImageConfigEx/1", "GetImageConfig"}},
      {"SetImageConfig",
       [](M& m, S mac, S u, S p, CMarkupSTL& r) { return m.setImageConfig(mac, u, p, 1, kImageBody, r); },
       [](M& m, S mac, S u, S p, DeviceApiCallback c) {
         // The channel comes last here, behind the callback, while the synchronous form takes it
         // before the body.
         return m.setImageConfigAsync(mac, u, p, kImageBody, std::move(c), 1);
       },
       {"SetImageConfig/1"},
       {"SetImageConfig/1", "SetImageConfig"}},
      {"GetImageOsdConfig",
       [](M& m, S mac, S u, S p, CMarkupSTL& r) { return m.getImageOsdConfig(mac, u, p, r); },
       [](M& m, S mac, S u, S p, DeviceApiCallback c) { return m.getImageOsdConfigAsync(mac, u, p, std::move(c)); },
       {"GetImageOsdConfig"},
       {"GetImageOsdConfig"}},
      {"GetDateAndTime",
       [](M& m, S mac, S u, S p, CMarkupSTL& r) { return m.getDateAndTime(mac, u, p, r); },
       [](M& m, S mac, S u, S p, DeviceApiCallback c) { return m.getDateAndTimeAsync(mac, u, p, std::move(c)); },
       {"GetDateAndTime"},
       {"GetDateAndTime"}},
      {"ModifyPassword",
       [](M& m, S mac, S u, S p, CMarkupSTL& r) { return m.modifyPassword(mac, u, p, p, "New-Pass-2", r); },
       [](M& m, S mac, S u, S p, DeviceApiCallback c) {
         // The asynchronous form has no separate argument for the old password. The synchronous
         // row passes the login password twice, so both rows ask for the same change.
         return m.modifyPasswordAsync(mac, u, p, "New-Pass-2", std::move(c));
       },
       {"GetUsers", "ModifyPassword"},
       {"GetUsers"}},
      {"ModifyIntegrateUser",
       [](M& m, S mac, S u, S p, CMarkupSTL& r) { return m.modifyIntegrateUser(mac, u, p, "onvif", "Onvif-Pw-3", r); },
       [](M& m, S mac, S u, S p, DeviceApiCallback c) {
         return m.modifyIntegrateUserAsync(mac, u, p, "onvif", "Onvif-Pw-3", std::move(c));
       },
       {"ModifyIntegrateUser"},
       {"ModifyIntegrateUser"}},
  };
}

// Silent and UnknownMac both end in -1. They differ in what the device sees: with an unknown MAC
// nothing may be sent at all.
enum class Condition { Ok, WrongPassword, ServerError, Silent, DeadFirstAddress, UnknownMac };

struct ConditionRow {
  const char* name;
  Condition condition;
};

// Runs each operation under each condition. prepare puts a device into the condition, while
// expectedStatus and expectedCommands say what must come back and what the device must have
// received. A new condition has to be added to prepare; in the other two it would otherwise fall
// to the defaults, -1 and the first command.
class DeviceManagerOperationTest : public DeviceManagerFixture,
                                   public ::testing::WithParamInterface<std::tuple<Operation, ConditionRow>> {
 protected:
  // Prepares a fresh device for the condition; the MAC and password to use with it.
  std::pair<std::string, std::string> prepare(int index, Condition condition, std::unique_ptr<DeadEndpoint>& dead) {
    const auto device = addDevice(index);
    // addDevice has recorded the failure already; the empty pair merely lets the test run on to
    // its own checks.
    if (!device) return {};
    std::string mac = device->mac();
    std::string password = device->password();
    SimFaults faults;
    switch (condition) {
      case Condition::Ok:
        break;
      case Condition::WrongPassword:
        password = "not-the-password";
        break;
      case Condition::ServerError:
        faults.forcedStatus = 500;
        break;
      case Condition::Silent:
        faults.silent = true;
        break;
      case Condition::DeadFirstAddress:
        // The record holds one HTTP port for both addresses, so the dead endpoint has to take the
        // same port as the device. The caller owns it and must keep it alive until the request is
        // over.
        dead = std::make_unique<DeadEndpoint>(device->httpPort());
        EXPECT_TRUE(dead->valid());
        // The dead address comes first and the live one second, so a 200 proves that the second
        // address was used.
        setAddresses(*device, dead->address(), device->address());
        break;
      case Condition::UnknownMac:
        // With index 0 or 1 this gives number 200 or 201, which no device has. The device itself
        // stays in the list, and its empty request log shows that nothing was sent elsewhere by
        // mistake.
        mac = DeviceSimulator::macAddress(200 + index);
        break;
    }
    // Applied in every case; for the conditions that set no fault this is the default set.
    device->setFaults(faults);
    return {mac, password};
  }

  static int expectedStatus(Condition condition) {
    switch (condition) {
      case Condition::Ok:
      case Condition::DeadFirstAddress:
        return 200;
      case Condition::WrongPassword:
        return 401;
      case Condition::ServerError:
        return 500;
      // Covers Silent and UnknownMac: no HTTP status was received, so the manager reports -1.
      default:
        return -1;
    }
  }

  static std::vector<std::string> expectedCommands(const Operation& op, Condition condition) {
    switch (condition) {
      case Condition::Ok:
      case Condition::DeadFirstAddress:
        return op.commands;
      case Condition::WrongPassword:
        // A 401 ends the call at its first command. SetImageConfig/1, for example, is not followed
        // by the plain SetImageConfig, as it would be after a 500.
        return {op.commands.front()};
      case Condition::ServerError:
        return op.on500;
      case Condition::UnknownMac:
        return {};
      default:
        return {op.commands.front()};
    }
  }
};

TEST_P(DeviceManagerOperationTest, SynchronousAndAsynchronousFormsGiveTheSameResult) {
  const auto& [op, row] = GetParam();
  // Declared ahead of the requests so that the dead endpoints outlive them. There are two because
  // each form gets its own device, and so its own port to occupy.
  std::unique_ptr<DeadEndpoint> deadSync, deadAsync;

  const auto [mac, password] = prepare(0, row.condition, deadSync);
  CMarkupSTL reply;
  EXPECT_EQ(op.sync(manager_, mac, "admin", password, reply), expectedStatus(row.condition));
  // Looked up by number and not by the MAC used in the call, because for UnknownMac that one
  // belongs to no device.
  const auto syncDevice = sim_.device(DeviceSimulator::macAddress(0));
  ASSERT_TRUE(syncDevice);
  if (row.condition != Condition::Silent) {
    EXPECT_EQ(commandsSeen(*syncDevice), expectedCommands(op, row.condition));
  }
  if (expectedStatus(row.condition) == 200) {
    reply.ResetPos();
    EXPECT_TRUE(reply.FindElem("config")) << reply.GetDoc();
  }

  // Operations without an asynchronous twin end here as passed, with their synchronous half
  // checked.
  if (!op.async) return;
  // A second device keeps the two halves apart: its request list starts empty, and a password
  // changed by the synchronous call is still the old one here.
  const auto [asyncMac, asyncPassword] = prepare(1, row.condition, deadAsync);
  Arrivals arrivals;
  ASSERT_EQ(op.async(manager_, asyncMac, "admin", asyncPassword, arrivals.callback(1)), 0);
  ASSERT_TRUE(arrivals.waitForCount(1));
  // Read before stop, since a stopped manager has no worker and returns the default id.
  const std::thread::id worker = manager_.workerThreadId();
  manager_.stop();  // nothing more can arrive after it
  const auto all = arrivals.all();
  ASSERT_EQ(all.size(), 1u);
  EXPECT_EQ(all[0].mac, asyncMac);
  EXPECT_EQ(all[0].status, expectedStatus(row.condition));
  EXPECT_EQ(all[0].thread, worker);
  EXPECT_NE(all[0].thread, std::this_thread::get_id());
  if (expectedStatus(row.condition) == 200) {
    EXPECT_EQ(all[0].root, "config");
  }
  const auto asyncDevice = sim_.device(DeviceSimulator::macAddress(1));
  ASSERT_TRUE(asyncDevice);
  if (row.condition != Condition::Silent) {
    EXPECT_EQ(commandsSeen(*asyncDevice), expectedCommands(op, row.condition));
  }
}

// Twelve operations under six conditions make 72 tests. The suffix joins both names, for example
// GetImageConfig_wrong_password, so the pair must be unique.
INSTANTIATE_TEST_SUITE_P(Operations, DeviceManagerOperationTest,
                         ::testing::Combine(::testing::ValuesIn(operations()),
                                            ::testing::Values(ConditionRow{"ok", Condition::Ok},
                                                              ConditionRow{"wrong_password", Condition::WrongPassword},
                                                              ConditionRow{"server_error", Condition::ServerError},
                                                              ConditionRow{"silent", Condition::Silent},
                                                              ConditionRow{"dead_first_address",
                                                                           Condition::DeadFirstAddress},
                                                              ConditionRow{"unknown_mac", Condition::UnknownMac})),
                         [](const ::testing::TestParamInfo<std::tuple<Operation, ConditionRow>>& param) {
                           return std::string(std::get<0>(param.param).name) + "_" + std::get<1>(param.param).name;
                         });

// ---- request details ---------------------------------------------------------------------

TEST_F(DeviceManagerFixture, ImageCommandsFallBackToThePlainFormOnlyWhenTheChannelFormIsUnknown) {
  // This device does not know the commands that carry a channel, so each call must first fail with
  // those and then succeed with the plain ones.
  const auto old = addDevice(0, [](SimDeviceConfig& c) { c.channelImageCommands = false; });
  ASSERT_TRUE(old);
  CMarkupSTL reply;
  EXPECT_EQ(manager_.getImageConfig(old->mac(), "admin", old->password(), 1, reply), 200);
  EXPECT_EQ(manager_.setImageConfig(old->mac(), "admin", old->password(), 1, kImageBody, reply), 200);
  EXPECT_EQ(commandsSeen(*old),
            (std::vector<std::string>{"GetImageConfigEx/1", "GetImageConfig", "SetImageConfig/1", "SetImageConfig"}));
  // The fallback has to carry the same body as the first attempt, not an empty one.
  EXPECT_EQ(old->requests("SetImageConfig").back().body, kImageBody);
}

TEST_F(DeviceManagerFixture, BitRateListsGoAsAFormWhoseValuesCannotAddFields) {
  const auto device = addDevice(0);
  ASSERT_TRUE(device);
  struct Row {
    std::string resolution;
    std::string encodeType;
    std::string body;
  };
  // A resolution of "1280x720&streamId=9" must stay one value: & becomes %26 and = becomes %3D, so
  // the device still sees a single streamId of 2. A space becomes %20 and a plus %2B, because a
  // bare plus would be read as a space in a form. Empty values keep their field names.
  const std::vector<Row> rows = {
      {"1280x720", "h265", "streamId=2&resolution=1280x720&encodeType=h265"},
      {"1280x720&streamId=9", "h264", "streamId=2&resolution=1280x720%26streamId%3D9&encodeType=h264"},
      {"1920 x 1080", "h.264+", "streamId=2&resolution=1920%20x%201080&encodeType=h.264%2B"},
      {"", "", "streamId=2&resolution=&encodeType="},
  };
  for (const Row& row : rows) {
    CMarkupSTL reply;
    // The status is not looked at; this test is about the body alone.
    manager_.getBitRateLists(device->mac(), "admin", device->password(), 2, row.resolution, row.encodeType, reply);
    EXPECT_EQ(device->requests("GetBitRateLists").back().body, row.body) << row.resolution;
  }
}

TEST_F(DeviceManagerFixture, PasswordChangeSendsBothPasswordsAsBase64AndTheDeviceTakesTheNewOne) {
  const auto device = addDevice(0);
  ASSERT_TRUE(device);
  const std::string old = device->password();
  const std::string fresh(DeviceManager::kMaxEncodedPassword, 'n');  // the longest that fits
  CMarkupSTL reply;
  ASSERT_EQ(manager_.modifyPassword(device->mac(), "admin", old, old, fresh, reply), 200);
  EXPECT_EQ(device->password(), fresh);
  pugi::xml_document body;
  ASSERT_TRUE(body.load_string(device->requests("ModifyPassword").back().body.c_str()));
  const pugi::xml_node config = body.child("config");
  EXPECT_STREQ(config.attribute("version").value(), "1.0");
  EXPECT_EQ(config.attribute("xmlns").value(), DeviceApi::xmlNamespace());
  const pugi::xml_node field = config.child("userPassword").child("password");
  // The password must sit in a CDATA section; comparing the text alone would not notice a change
  // to plain text.
  EXPECT_EQ(field.first_child().type(), pugi::node_cdata);
  // Base64 writes four characters for each group of up to three bytes, so lengths grow in steps of
  // four. 60 fits the limit of 63 checked below, and the next step, 64, would not.
  EXPECT_EQ(std::string(field.text().get()).size(), 60u);
  EXPECT_LE(std::string(field.text().get()).size(), 63u);
  EXPECT_EQ(CBase64Codec::decode(config.child("userPassword").child("oldPassword").text().get()), old);
}

TEST_F(DeviceManagerFixture, PasswordsThatDoNotFitTheirFieldsAreRefusedBeforeAnythingIsSent) {
  const auto device = addDevice(0);
  ASSERT_TRUE(device);
  const std::string mac = device->mac();
  const std::string password = device->password();
  // One character over the limit, so the check is tested right at its edge.
  const std::string tooLong(DeviceManager::kMaxEncodedPassword + 1, 'x');
  LogCapture log;
  CMarkupSTL reply;
  EXPECT_EQ(manager_.modifyPassword(mac, "admin", password, password, tooLong, reply), DeviceManager::kPasswordTooLong);
  // The old password goes into the same body and is held to the same limit, even when the new one
  // is short.
  EXPECT_EQ(manager_.modifyPassword(mac, "admin", password, tooLong, "short-1", reply),
            DeviceManager::kPasswordTooLong);
  const std::string tooLongForAes(DeviceManager::kMaxIntegrateUserPassword + 1, 'y');
  EXPECT_EQ(manager_.modifyIntegrateUser(mac, "admin", password, "onvif", tooLongForAes, reply),
            DeviceManager::kPasswordTooLong);
  Arrivals arrivals;
  // The call itself returns 0 because it was queued. The refusal comes through the callback, so a
  // caller has one place to look for the result.
  ASSERT_EQ(manager_.modifyPasswordAsync(mac, "admin", password, tooLong, arrivals.callback(1)), 0);
  ASSERT_TRUE(arrivals.waitForCount(1));
  EXPECT_EQ(arrivals.all()[0].status, DeviceManager::kPasswordTooLong);
  // Not even the user list was asked for: the length check comes before the first request.
  EXPECT_EQ(device->requestCount(), 0u);
  EXPECT_EQ(device->password(), password);
  EXPECT_NE(log.text().find("password refused"), std::string::npos) << log.text();

  // The longest that fits goes through, in the AES form under the user name.
  const std::string longest(DeviceManager::kMaxIntegrateUserPassword, 'z');
  ASSERT_EQ(manager_.modifyIntegrateUser(mac, "admin", password, "onvif", longest, reply), 200);
  pugi::xml_document body;
  ASSERT_TRUE(body.load_string(device->setting("IntegrateUser").c_str()));
  const pugi::xml_node item = body.child("config").child("user").child("item");
  EXPECT_STREQ(item.child("userName").text().get(), "onvif");
  const pugi::xml_node field = item.child("password");
  EXPECT_STREQ(field.attribute("encryptType").value(), "aes");
  EXPECT_STREQ(field.attribute("maxLen").value(), "63");
  std::string expected;
  // The test encrypts the same password under the same user name and compares the texts. That
  // works only as long as encryptPassword gives equal output for equal input.
  ASSERT_TRUE(encryptPassword("onvif", longest, expected));
  EXPECT_EQ(field.text().get(), expected);
  EXPECT_LE(expected.size(), 63u);
  EXPECT_STREQ(body.child("config").child("user").attribute("maxCount").value(), "16");
  // Two elements named password carry different limits: 63 on the user's own entry above, 127 on
  // the type description here.
  EXPECT_STREQ(body.child("config").child("user").child("itemType").child("password").attribute("maxLen").value(),
               "127");
  std::vector<std::string> types;
  for (pugi::xml_node e : body.child("config").child("types").child("userType").children("enum"))
    types.push_back(e.text().get());
  EXPECT_EQ(types, (std::vector<std::string>{"administrator", "advance", "normal"}));
}

TEST_F(DeviceManagerFixture, PasswordChangeStopsWhenTheUserListIsNoConfigDocument) {
  const auto device = addDevice(0);
  ASSERT_TRUE(device);
  // The answer is well-formed XML and comes with a success status, but its root is not config. The
  // change must stop at this point with -1 and not send a password.
  device->setSetting("Users", "<users/>");
  CMarkupSTL reply;
  EXPECT_EQ(manager_.modifyPassword(device->mac(), "admin", device->password(), device->password(), "New-1", reply),
            -1);
  EXPECT_TRUE(device->requests("ModifyPassword").empty());
}

// ---- addresses ---------------------------------------------------------------------------

TEST_F(DeviceManagerFixture, AddressChoiceProbesOnlyWhereThereIsAChoice) {
  simtest::QuietListener listener;  // takes connections into its queue: "answers"
  ASSERT_NE(listener.port(), 0);
  // It uses the listener's port on another address, because a record has a single data port for
  // both of its addresses.
  DeadEndpoint dead(listener.port());  // refuses at once
  ASSERT_TRUE(dead.valid());
  const std::uint16_t port = listener.port();
  const auto record = [&](const std::string& ip, const std::string& ip2) {
    auto d = std::make_shared<zyr::DeviceInfo>("00:16:5E:00:99:01");
    d->ip = ip;
    d->ip2 = ip2;
    d->dataPort = port;
    return d;
  };
  const std::string live = "127.0.0.1";
  struct Row {
    const char* name;
    std::string ip, ip2, chosen;
    // True when the live listener got a connection. It says nothing about attempts at the dead
    // address, which the listener cannot see.
    bool probed;
  };
  // Without a usable second address the first is taken untested, so the listener stays untouched.
  // With two, the second is preferred if it answers. If neither answers, the first is returned all
  // the same, and a caller still has an address to try.
  const std::vector<Row> rows = {
      {"no_second_address", live, "", live, false},
      {"second_address_zero", live, "0.0.0.0", live, false},
      {"second_answers", dead.address(), live, live, true},
      {"second_dead_first_answers", live, dead.address(), live, true},
      {"both_dead", dead.address(), dead.address(), dead.address(), false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Clears what the row before left in the queue; otherwise its connection would count for this
    // row.
    listener.dropPending();
    EXPECT_EQ(selectDeviceIp(record(row.ip, row.ip2)), row.chosen);  // port 0: the data port
    EXPECT_EQ(listener.hasPendingConnection(), row.probed);
  }
  // A missing record gives an empty address instead of a crash.
  EXPECT_EQ(selectDeviceIp(nullptr), "");
  EXPECT_EQ(selectReachableAddress(live, dead.address(), port), live);
  EXPECT_EQ(selectReachableAddress(dead.address(), live, port), live);
  // With no alternative, the first address comes back even though nothing answers there.
  EXPECT_EQ(selectReachableAddress(dead.address(), "", port), dead.address());
  for (const char* bad : {"", "0.0.0.0", "255.255.255.255", "127.0.0", "127.0.0.1; x", "host"})
    EXPECT_FALSE(probeTcpConnectHost(bad, port, 100)) << bad;
  EXPECT_FALSE(probeTcpConnectHost(nullptr, port, 100));
  EXPECT_TRUE(probeTcpConnectHost(live.c_str(), port, 200));
}

TEST_F(DeviceManagerFixture, DeviceUrlAndApiObjectsFollowTheRecord) {
  const auto device = addDevice(0);
  ASSERT_TRUE(device);
  EXPECT_EQ(manager_.getDeviceUrl(device->mac()),
            "http://" + device->address() + ":" + std::to_string(device->httpPort()) + "/");
  auto info = recordOf(*device);
  // Port 80 is the default for http, so the URL must leave it out, where the first check expected
  // the port to be written.
  info->httpPort = 80;
  manager_.addOrUpdateDevice(info);
  EXPECT_EQ(manager_.getDeviceUrl(device->mac()), "http://" + device->address() + "/");
  // An unknown MAC gives an empty URL and no API object; callers have to check for both.
  EXPECT_EQ(manager_.getDeviceUrl("00:00:00:00:00:01"), "");
  EXPECT_FALSE(manager_.getDeviceApi("00:00:00:00:00:01", "admin", "x"));
  const auto api = manager_.getDeviceApi(device->mac(), "admin", "secret");
  ASSERT_TRUE(api);
  // The record has no second address, so the object gets a list of one.
  EXPECT_EQ(api->addresses(), std::vector<std::string>{device->address()});
  EXPECT_EQ(api->port(), 80);
  EXPECT_EQ(api->user(), "admin");
}

// ---- framed protocol ---------------------------------------------------------------------

struct LoginRow {
  const char* name;
  // Changes the device before the login; empty when the row needs no fault.
  std::function<void(SimDevice&)> fault;
  bool wrongPassword;
  bool deadAddress;
  bool unknown;
  // What login must return: 0 for success, the protocol's own code for a failure, -1 for an
  // unknown MAC.
  int code;
};

class DeviceManagerLoginTest : public DeviceManagerFixture, public ::testing::WithParamInterface<LoginRow> {};

TEST_P(DeviceManagerLoginTest, LoginGivesTheProtocolsCode) {
  const LoginRow& row = GetParam();
  const auto device = addDevice(0);
  ASSERT_TRUE(device);
  std::string password = device->password();
  if (row.fault) row.fault(*device);
  if (row.wrongPassword) password = "wrong";
  std::unique_ptr<DeadEndpoint> dead;
  if (row.deadAddress) {
    // The framed login goes to the data port, so that is the port to occupy here, unlike the HTTP
    // port in the operation tests. The second address is left empty, which gives the login nowhere
    // else to go.
    dead = std::make_unique<DeadEndpoint>(device->dataPort());
    ASSERT_TRUE(dead->valid());
    setAddresses(*device, dead->address(), "");
  }
  const std::string mac = row.unknown ? DeviceSimulator::macAddress(90) : device->mac();
  EXPECT_EQ(manager_.login(mac, "admin", password), row.code);
}

// Fills a default set of faults, so a row names just the one it changes. It takes a plain function
// pointer, so the lambdas passed in cannot capture anything.
SimFramedFaults framedFaults(void (*set)(SimFramedFaults&)) {
  SimFramedFaults f;
  set(f);
  return f;
}

// The device's refusal value is not always the result: 3 comes out as 6, while 19 stays 19.
// Silence before the greeting gives 15, the same as a dead address, whereas silence after the
// login was sent gives 4.
INSTANTIATE_TEST_SUITE_P(
    Rows, DeviceManagerLoginTest,
    ::testing::Values(
        LoginRow{"ok", nullptr, false, false, false, 0}, LoginRow{"wrong_password", nullptr, true, false, false, 1},
        LoginRow{"refused",
                 [](SimDevice& d) { d.setFramedFaults(framedFaults([](SimFramedFaults& f) { f.refuseLogin = 3; })); },
                 false, false, false, 6},
        LoginRow{"too_many",
                 [](SimDevice& d) { d.setFramedFaults(framedFaults([](SimFramedFaults& f) { f.refuseLogin = 19; })); },
                 false, false, false, 19},
        LoginRow{"silent_before_greeting",
                 [](SimDevice& d) {
                   d.setFramedFaults(framedFaults([](SimFramedFaults& f) { f.silentFrom = SimFramedStage::Greeting; }));
                 },
                 false, false, false, 15},
        LoginRow{"no_login_reply",
                 [](SimDevice& d) {
                   d.setFramedFaults(framedFaults([](SimFramedFaults& f) { f.silentFrom = SimFramedStage::Login; }));
                 },
                 false, false, false, 4},
        LoginRow{"dead_address", nullptr, false, true, false, 15},
        LoginRow{"unknown_mac", nullptr, false, false, true, -1}),
    [](const ::testing::TestParamInfo<LoginRow>& row) { return std::string(row.param.name); });

TEST_F(DeviceManagerFixture, QrImportWritesTheModelsTextOverTheFramedProtocol) {
  // The model name has to match exactly; the same name in small letters finds nothing.
  EXPECT_EQ(DeviceManager::qrCodeText("IPC-3210"), "ZYR012");
  EXPECT_EQ(DeviceManager::qrCodeText("IPC-7270"), "ZYR032");
  EXPECT_EQ(DeviceManager::qrCodeText("ipc-3210"), "");
  EXPECT_EQ(DeviceManager::qrCodeText(""), "");

  const auto device = addDevice(0);  // model IPC-3240
  const auto unlisted = addDevice(1, [](SimDeviceConfig& c) { c.model = "IPC-9999"; });
  ASSERT_TRUE(device && unlisted);
  std::vector<std::pair<std::string, int>> sync;
  // Appends without a lock, which is sound because _importQrCode calls back on the calling thread
  // before it returns.
  const auto collect = [&](const std::string& mac, int result) { sync.emplace_back(mac, result); };
  EXPECT_EQ(manager_._importQrCode(device->mac(), "admin", device->password(), collect), DeviceManager::kQrCodeOk);
  const auto qr = device->requests("0x212");
  ASSERT_EQ(qr.size(), 1u);
  EXPECT_EQ(qr[0].body, DeviceManager::qrCodeText("IPC-3240"));

  EXPECT_EQ(manager_._importQrCode(unlisted->mac(), "admin", unlisted->password(), collect),
            DeviceManager::kQrCodeUnknownModel);
  EXPECT_EQ(unlisted->requestCount(), 0u) << "nothing is sent for a model without QR text";
  // The login's own code, 1 for a wrong password, is passed on as the result, and no second QR
  // text reaches the device.
  EXPECT_EQ(manager_._importQrCode(device->mac(), "admin", "wrong", collect), 1);
  EXPECT_EQ(device->requests("0x212").size(), 1u);
  // The synchronous form accepts an empty callback, since the return value carries the result as
  // well. The asynchronous form refuses one, as the end of this test shows.
  EXPECT_EQ(manager_._importQrCode(DeviceSimulator::macAddress(90), "admin", "x", nullptr),
            DeviceManager::kUnknownDevice);
  // Three entries for four calls: the one for the unknown device had no callback.
  EXPECT_EQ(sync, (std::vector<std::pair<std::string, int>>{
                      {device->mac(), 0}, {unlisted->mac(), DeviceManager::kQrCodeUnknownModel}, {device->mac(), 1}}));

  // The asynchronous twin finds the device whatever the MAC's case and separators.
  std::mutex mutex;
  std::vector<std::pair<int, std::thread::id>> async;
  std::string lower = device->mac();
  // A MAC such as 00:AB:0C becomes 00-ab-0c, which differs from the record in both case and
  // separators.
  for (char& c : lower) c = c == ':' ? '-' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  // This call returns 1 when it was queued, where the other asynchronous calls in these tests
  // return 0.
  ASSERT_EQ(manager_.importQrCode(lower, "admin", device->password(),
                                  [&](const std::string&, int result) {
                                    std::lock_guard guard(mutex);
                                    async.emplace_back(result, std::this_thread::get_id());
                                  }),
            1);
  ASSERT_TRUE(testsupport::waitFor([&] {
    std::lock_guard guard(mutex);
    return !async.empty();
  }));
  const std::thread::id worker = manager_.workerThreadId();
  manager_.stop();
  // Read without the mutex: stop has waited for the worker, so nobody else can touch the list any
  // more.
  ASSERT_EQ(async.size(), 1u);
  EXPECT_EQ(async[0].first, 0);
  EXPECT_EQ(async[0].second, worker);
  EXPECT_EQ(device->requests("0x212").size(), 2u);
  EXPECT_EQ(manager_.importQrCode(device->mac(), "admin", "x", nullptr), DeviceManager::kNotQueued);
}

// ---- the worker --------------------------------------------------------------------------

TEST_F(DeviceManagerFixture, CallbacksArriveOnceEachInPostingOrderOnTheWorker) {
  const auto a = addDevice(0);
  const auto b = addDevice(1);
  const auto failing = addDevice(2);
  ASSERT_TRUE(a && b && failing);
  // The lambda is called on the spot to build the fault set within the argument.
  failing->setFaults([] {
    SimFaults f;
    f.forcedStatus = 500;
    return f;
  }());
  // The worker does not exist until the first request is queued.
  EXPECT_EQ(manager_.workerThreadId(), std::thread::id());
  // With one worker the order holds across devices too, and every callback shares its thread.
  manager_.setRequestWorkers(1);
  Arrivals arrivals;
  std::vector<int> expected;
  std::atomic<int> checks{0};
  for (int i = 0; i < 30; ++i) {
    const auto& device = i % 3 == 0 ? a : i % 3 == 1 ? b : failing;
    // Call 6 would go to device a but gets a MAC nobody has. A request that fails without touching
    // the network must still wait its turn.
    const std::string mac = i == 6 ? std::string("00:00:00:00:00:06") : device->mac();
    int queued = 0;
    switch (i % 4) {
      case 0:
        queued = manager_.getImageConfigAsync(mac, "admin", device->password(), arrivals.callback(i), 1);
        break;
      case 1:
        queued = manager_.getDateAndTimeAsync(mac, "admin", device->password(), arrivals.callback(i));
        break;
      case 2:
        queued = manager_.getVideoStreamConfigAsync(mac, "admin", device->password(), arrivals.callback(i));
        break;
      default: {
        // The bool form takes its turn in the same queue.
        auto inner = arrivals.callback(i);
        // checkDeviceAsync reports just true or false, so a wrapper turns that into 200 or 0 and
        // records it like the others. That way its place in the order is checked too.
        queued = manager_.checkDeviceAsync(mac, "admin", device->password(), [inner, mac, &checks](bool ok) {
          ++checks;
          inner(mac, ok ? 200 : 0, nullptr);
        });
      }
    }
    ASSERT_EQ(queued, 0);
    expected.push_back(i);
  }
  ASSERT_TRUE(arrivals.waitForCount(expected.size()));
  const std::thread::id worker = manager_.workerThreadId();
  EXPECT_NE(worker, std::thread::id());
  manager_.stop();
  const auto all = arrivals.all();
  ASSERT_EQ(all.size(), expected.size());
  for (std::size_t i = 0; i < all.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(all[i].tag, expected[i]);
    EXPECT_EQ(all[i].thread, worker);
    const int tag = all[i].tag;
    const bool check = tag % 4 == 3;
    // The order of the tests matters. Call 11 is a check on the failing device and still gives
    // 200, so an answer of 500 counts as a device that is there. Call 6 is the unknown MAC with
    // -1. Call 5 is a plain request to the failing device and gives 500.
    const int status = check ? 200 : tag == 6 ? -1 : tag % 3 == 2 ? 500 : 200;
    EXPECT_EQ(all[i].status, status);
  }
  // The checks are calls 3, 7, 11, 15, 19, 23 and 27.
  EXPECT_EQ(checks.load(), 7);
}

TEST_F(DeviceManagerFixture, AnEmptyCallbackIsRefusedAndStartsNoWorker) {
  const auto device = addDevice(0);
  ASSERT_TRUE(device);
  const std::string mac = device->mac();
  const std::string pw = device->password();
  // Without a callback nobody could receive the result, so the call is refused at once with its
  // return value and not queued.
  EXPECT_EQ(manager_.getImageConfigAsync(mac, "admin", pw, nullptr, 1), DeviceManager::kNotQueued);
  EXPECT_EQ(manager_.setImageConfigAsync(mac, "admin", pw, kImageBody, nullptr, 1), DeviceManager::kNotQueued);
  EXPECT_EQ(manager_.getDateAndTimeAsync(mac, "admin", pw, nullptr), DeviceManager::kNotQueued);
  EXPECT_EQ(manager_.modifyPasswordAsync(mac, "admin", pw, "n", nullptr), DeviceManager::kNotQueued);
  EXPECT_EQ(manager_.checkDeviceAsync(mac, "admin", pw, nullptr), DeviceManager::kNotQueued);
  // Nothing was queued, so no thread was started either.
  EXPECT_EQ(manager_.workerThreadId(), std::thread::id());
  EXPECT_EQ(device->requestCount(), 0u);
}

// A page that goes away at shut-down: a callback reaching it afterwards would touch freed memory.
struct Receiver {
  std::atomic<int> replies{0};
  void onReply(const std::string&, int, const XmlDocPtr&) { ++replies; }
};

TEST_F(DeviceManagerFixture, StopWithoutStartAndStopTwiceAreHarmlessAndCloseTheQueue) {
  const auto device = addDevice(0);
  ASSERT_TRUE(device);
  SimFaults slow;
  slow.delayMs = 400;
  device->setFaults(slow);
  manager_.stop();  // stop without start: harmless
  manager_.stop();
  EXPECT_EQ(manager_.getDateAndTimeAsync(device->mac(), "admin", device->password(),
                                         [](const std::string&, int, const XmlDocPtr&) {}),
            DeviceManager::kNotQueued)
      << "a stopped manager takes no more work";
  // The refused call must not bring the worker to life again.
  EXPECT_EQ(manager_.workerThreadId(), std::thread::id());
}

TEST_F(DeviceManagerFixture, StopAnswersTheQueueSoNoCallbackReachesAReceiverThatIsGone) {
  const auto device = addDevice(0);
  ASSERT_TRUE(device);
  SimFaults slow;
  slow.delayMs = 400;
  device->setFaults(slow);
  // Held by pointer and not taken from the fixture, so that the test can choose the moment of its
  // destruction.
  auto manager = std::make_unique<DeviceManager>();
  manager->setHttpOptions(simtest::quickOptions());
  manager->addOrUpdateDevice(recordOf(*device));
  auto receiver = std::make_unique<Receiver>();
  // The callbacks get the bare pointer, so their safety rests entirely on the manager calling none
  // of them after it is gone.
  Receiver* page = receiver.get();
  std::atomic<int> ran{0};
  std::atomic<int> cancelled{0};
  for (int i = 0; i < 6; ++i) {
    // Six requests to one device: with its 400 ms delay, the first holds up the other five.
    ASSERT_EQ(manager->getDateAndTimeAsync(
                  device->mac(), "admin", device->password(),
                  [page, &ran, &cancelled](const std::string& mac, int status, const XmlDocPtr& reply) {
                    ++ran;
                    if (status == DeviceManager::kCancelled) ++cancelled;
                    page->onReply(mac, status, reply);
                  }),
              0);
  }
  // The first request is under way when the manager goes.
  ASSERT_TRUE(testsupport::waitFor([&] { return device->requestCount() > 0; }));
  // The destructor has to do what stop does: let the running request finish, answer the five
  // queued ones with kCancelled, and return only then. The receiver is still alive at this point.
  manager.reset();
  EXPECT_EQ(ran.load(), 6) << "the task at hand ends; the queued ones are answered, not run";
  EXPECT_EQ(cancelled.load(), 5);
  // Six separate requests would have left more than two entries; the cancelled ones never reached
  // the device.
  EXPECT_EQ(device->requests("GetDateAndTime").size(), 2u) << "one request and its authentication round";
  const int seen = ran.load();
  receiver.reset();
  // Longer than the device's delay of 400 ms, so a callback that came late would have run by the
  // end of it.
  std::this_thread::sleep_for(600ms);
  EXPECT_EQ(ran.load(), seen);
}

TEST_F(DeviceManagerFixture, StopReturnsOnlyAfterTheTaskAtHandHasReported) {
  const auto device = addDevice(0);
  ASSERT_TRUE(device);
  SimFaults slow;
  slow.delayMs = 300;
  device->setFaults(slow);
  std::atomic<int> ran{0};
  std::atomic<int> cancelled{0};
  for (int i = 0; i < 4; ++i) {
    ASSERT_EQ(manager_.getDateAndTimeAsync(device->mac(), "admin", device->password(),
                                           [&ran, &cancelled](const std::string&, int status, const XmlDocPtr&) {
                                             if (status == DeviceManager::kCancelled) ++cancelled;
                                             ++ran;
                                           }),
              0);
  }
  ASSERT_TRUE(testsupport::waitFor([&] { return device->requestCount() > 0; }));
  // The device has the request but holds its answer back for 300 ms, so no callback can have run
  // yet.
  EXPECT_EQ(ran.load(), 0);
  manager_.stop();
  // All four have reported by the time stop returns: one finished request and three cancelled
  // ones.
  EXPECT_EQ(ran.load(), 4);
  EXPECT_EQ(cancelled.load(), 3);
  EXPECT_EQ(manager_.workerThreadId(), std::thread::id());
}

TEST_F(DeviceManagerFixture, ACallbackMayStopTheManager) {
  const auto device = addDevice(0);
  ASSERT_TRUE(device);
  Arrivals arrivals;
  auto later = arrivals.callback(2);
  ASSERT_EQ(manager_.getDateAndTimeAsync(device->mac(), "admin", device->password(),
                                         [&](const std::string& mac, int status, const XmlDocPtr& reply) {
                                           // This runs on the worker itself, and a thread cannot
                                           // wait for its own end. Here stop may only close the
                                           // queue and return; the wait is left to the later call
                                           // from the test's thread.
                                           manager_.stop();
                                           arrivals.callback(1)(mac, status, reply);
                                         }),
            0);
  ASSERT_EQ(manager_.getDateAndTimeAsync(device->mac(), "admin", device->password(), later), 0);
  ASSERT_TRUE(arrivals.waitForCount(1));
  // The queue was closed by the stop inside the callback, before that callback reported its
  // arrival, so a refusal is certain here.
  EXPECT_EQ(manager_.getDateAndTimeAsync(device->mac(), "admin", device->password(), later), DeviceManager::kNotQueued);
  manager_.stop();  // from this thread it now waits for the worker
  const auto all = arrivals.all();
  ASSERT_EQ(all.size(), 2u) << "the request queued behind is answered as cancelled";
  EXPECT_EQ(all[0].tag, 1);
  EXPECT_EQ(all[1].tag, 2);
  EXPECT_EQ(all[1].status, DeviceManager::kCancelled);
}

TEST_F(DeviceManagerFixture, PostsFromManyThreadsWhileAStopComesKeepEachThreadsOrder) {
  const auto device = addDevice(0);
  ASSERT_TRUE(device);
  constexpr int kThreads = 4;
  constexpr int kEach = 25;
  std::mutex mutex;
  // One list for each posting thread, all guarded by the one mutex, since callbacks write to them
  // from the worker.
  std::vector<std::vector<int>> seen(kThreads);
  std::atomic<int> queued{0};
  std::vector<std::thread> posters;
  for (int t = 0; t < kThreads; ++t) {
    // The thread's number is captured by value because the loop variable changes while the thread
    // runs.
    posters.emplace_back([&, t] {
      for (int i = 0; i < kEach; ++i) {
        const int r = manager_.checkDeviceAsync(device->mac(), "admin", device->password(), [&, t, i](bool) {
          std::lock_guard guard(mutex);
          seen[static_cast<std::size_t>(t)].push_back(i);
        });
        // Counts accepted calls only; those that come after the stop are refused and must not be
        // expected back.
        if (r == 0) ++queued;
        // A second kind of request is mixed in to put more load on the queue. It is not counted
        // and has no part in the final sum.
        if (i % 5 == 0)
          manager_.getDateAndTimeAsync(device->mac(), "admin", device->password(),
                                       [](const std::string&, int, const XmlDocPtr&) {});
      }
    });
  }
  // The stop comes while the posters are still at work: once a fifth of the calls are queued.
  ASSERT_TRUE(testsupport::waitFor([&] { return queued.load() >= kThreads * kEach / 5; }));
  manager_.stop();
  for (auto& p : posters) p.join();
  manager_.stop();
  std::lock_guard guard(mutex);
  int answered = 0;
  for (const auto& list : seen) {
    // The numbers must rise but may have gaps, as refused calls are missing. An equal number would
    // mean a call answered twice.
    for (std::size_t i = 1; i < list.size(); ++i) EXPECT_LT(list[i - 1], list[i]);
    answered += static_cast<int>(list.size());
  }
  // Every call that was queued is answered once, run or cancelled; none that was refused is.
  EXPECT_EQ(answered, queued.load());
}

// ---- the pool under a batch ----------------------------------------------------------

// A silent device holds up only its own requests: the others run beside it, and each device's
// callbacks keep the order of its calls.
TEST_F(DeviceManagerFixture, ASilentDeviceHoldsOnlyItsOwnQueueAndEachDeviceKeepsItsOrder) {
  const auto silent = addDevice(0);
  const auto healthy = addDevice(1);
  ASSERT_TRUE(silent && healthy);
  SimFaults quiet;
  quiet.silent = true;
  silent->setFaults(quiet);
  // Long enough that every healthy exchange ends within the silent device's first time-out.
  HttpOptions options = simtest::quickOptions();
  // The silent device keeps its worker busy for this long, so the healthy calls can finish in time
  // only if they run beside it.
  options.receiveTimeoutMs = 2500;
  manager_.setHttpOptions(options);
  Arrivals arrivals;
  constexpr int kSilentCalls = 2;
  constexpr int kHealthyCalls = 12;
  for (int i = 0; i < kSilentCalls; ++i)
    ASSERT_EQ(manager_.getDateAndTimeAsync(silent->mac(), "admin", silent->password(), arrivals.callback(i)), 0);
  // Tags from 100 upwards mark the healthy device, so an arrival shows by its number which device
  // it came from.
  for (int i = 0; i < kHealthyCalls; ++i)
    ASSERT_EQ(manager_.getDateAndTimeAsync(healthy->mac(), "admin", healthy->password(), arrivals.callback(100 + i)),
              0);
  // The usual 10 s are doubled because the two silent calls run one after the other and each has
  // to wait out its time-out.
  ASSERT_TRUE(arrivals.waitForCount(kSilentCalls + kHealthyCalls, 20s));
  manager_.stop();
  const auto all = arrivals.all();
  std::vector<int> silentOrder;
  std::vector<int> healthyOrder;
  for (const Arrival& a : all) {
    EXPECT_NE(a.thread, std::this_thread::get_id());
    (a.tag >= 100 ? healthyOrder : silentOrder).push_back(a.tag);
    if (a.tag >= 100) {
      EXPECT_EQ(a.status, 200);
    } else {
      EXPECT_EQ(a.status, -1);
    }
  }
  ASSERT_EQ(healthyOrder.size(), static_cast<std::size_t>(kHealthyCalls));
  EXPECT_TRUE(std::is_sorted(healthyOrder.begin(), healthyOrder.end()));
  EXPECT_TRUE(std::is_sorted(silentOrder.begin(), silentOrder.end()));
  // Every healthy reply came before the silent device's first time-out.
  ASSERT_FALSE(all.empty());
  // With twelve healthy calls, index 12 is the thirteenth arrival. When the healthy ones all come
  // first, it is the first one from the silent device, with tag 0 or 1.
  EXPECT_GE(all[kHealthyCalls].tag, 0);
  EXPECT_LT(all[kHealthyCalls].tag, 100);
}

TEST_F(DeviceManagerFixture, ACancelledBatchAnswersItsQueuedRequestsAndLaterCallsRun) {
  const auto silent = addDevice(0);
  ASSERT_TRUE(silent);
  SimFaults quiet;
  quiet.silent = true;
  silent->setFaults(quiet);
  Arrivals arrivals;
  constexpr int kCalls = 5;
  for (int i = 0; i < kCalls; ++i)
    ASSERT_EQ(manager_.getImageConfigAsync(silent->mac(), "admin", silent->password(), arrivals.callback(i), 1), 0);
  // The first request has to be under way before the cancel; otherwise it would still be in the
  // queue and the count would be five and not four.
  ASSERT_TRUE(testsupport::waitFor([&] { return silent->requestCount() > 0; }));
  // Returns how many queued requests were taken out; the one under way is not among them.
  EXPECT_EQ(manager_.cancelRequests(), static_cast<std::size_t>(kCalls - 1));
  ASSERT_TRUE(arrivals.waitForCount(kCalls));
  auto all = arrivals.all();
  ASSERT_EQ(all.size(), static_cast<std::size_t>(kCalls));
  for (int i = 0; i < kCalls; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(all[static_cast<std::size_t>(i)].tag, i);
    // The request under way ends as a failed exchange with -1, and the four behind it get
    // kCancelled. A caller can thus tell a request that was tried from one that never started.
    EXPECT_EQ(all[static_cast<std::size_t>(i)].status, i == 0 ? -1 : DeviceManager::kCancelled);
    EXPECT_EQ(all[static_cast<std::size_t>(i)].mac, silent->mac());
  }
  // The batch is over: the next call runs.
  silent->setFaults({});
  // Unlike stop, a cancel leaves the queue open and the worker in place, so this call is accepted
  // and succeeds.
  ASSERT_EQ(manager_.getImageConfigAsync(silent->mac(), "admin", silent->password(), arrivals.callback(kCalls), 1), 0);
  ASSERT_TRUE(arrivals.waitForCount(kCalls + 1));
  manager_.stop();
  all = arrivals.all();
  ASSERT_EQ(all.size(), static_cast<std::size_t>(kCalls + 1));
  EXPECT_EQ(all.back().status, 200);
}

// A cancel reaches a framed login under way: it ends long before its own deadline.
TEST_F(DeviceManagerFixture, ACancelEndsAFramedLoginUnderWay) {
  const auto device = addDevice(0);
  ASSERT_TRUE(device);
  SimFramedFaults faults;
  // The device greets the client and then gives no answer to the login, so the login waits until
  // its limit or until something ends it.
  faults.silentFrom = SimFramedStage::Login;
  device->setFramedFaults(faults);
  constexpr int kLoginMs = 8000;
  manager_.setLoginTimeoutMs(kLoginMs);
  NetDeviceTimeouts timeouts = framedtest::quickTimeouts();
  timeouts.loginMs = kLoginMs;
  // The limit is raised in the manager and in the defaults of CNetDVSDevice. If either stayed
  // short, the login could end by its own time-out and the test would prove nothing about the
  // cancel.
  CNetDVSDevice::SetDefaultTimeouts(timeouts);
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<int> results;
  const auto record = [&](const std::string&, int result) {
    {
      std::lock_guard guard(mutex);
      results.push_back(result);
    }
    changed.notify_all();
  };
  ASSERT_EQ(manager_.loginAsync(device->mac(), "admin", device->password(), record), 0);
  ASSERT_EQ(manager_.loginAsync(device->mac(), "admin", device->password(), record), 0);
  ASSERT_TRUE(testsupport::waitFor([&] { return !device->requests("Login").empty(); }));
  const auto start = std::chrono::steady_clock::now();
  // One, because the first login is already running and only the second is still queued.
  EXPECT_EQ(manager_.cancelRequests(), 1u);
  {
    std::unique_lock lock(mutex);
    ASSERT_TRUE(changed.wait_for(lock, kCallbackWait, [&] { return results.size() == 2; }));
  }
  EXPECT_LT(std::chrono::steady_clock::now() - start, simtest::kDeadlineMargin);
  manager_.stop();
  // The login under way ends as a broken link, the queued one as cancelled. The list is read
  // without the mutex because stop has ended the worker.
  EXPECT_EQ(results[0], kNetLinkFailure);
  EXPECT_EQ(results[1], DeviceManager::kCancelled);
  EXPECT_EQ(manager_.loginAsync(device->mac(), "admin", device->password(), nullptr), DeviceManager::kNotQueued);
}

// ---- the log -----------------------------------------------------------------------------

TEST_F(DeviceManagerFixture, TheLogHoldsNoPasswordOrBody) {
  const auto device = addDevice(0);
  const auto failing = addDevice(1);
  ASSERT_TRUE(device && failing);
  SimFaults f;
  f.forcedStatus = 500;
  failing->setFaults(f);
  const std::string login = device->password();
  const std::string fresh = "Fresh-Secret-77";
  const std::string onvif = "Onvif-Secret-8";
  const std::string tooLong(DeviceManager::kMaxEncodedPassword + 3, 'Q');
  // Opened before the first exchange, so it covers all the calls that handle a secret.
  LogCapture log;
  CMarkupSTL reply;
  const CBase64Codec codec;
  // The calls build on each other: from here on the device's password is the fresh one, and the
  // calls below must log in with it to succeed.
  ASSERT_EQ(manager_.modifyPassword(device->mac(), "admin", login, login, fresh, reply), 200);
  ASSERT_EQ(manager_.modifyIntegrateUser(device->mac(), "admin", fresh, "onvif", onvif, reply), 200);
  // This and the next two calls fail in different ways, by the server's error, by a wrong login
  // and by the length check, because messages about failures are the likeliest to quote their
  // input.
  EXPECT_EQ(manager_.modifyPassword(failing->mac(), "admin", login, login, fresh, reply), 500);
  EXPECT_EQ(manager_.modifyPassword(device->mac(), "admin", "Wrong-Secret-9", "Wrong-Secret-9", fresh, reply), 401);
  EXPECT_EQ(manager_.modifyPassword(device->mac(), "admin", fresh, fresh, tooLong, reply),
            DeviceManager::kPasswordTooLong);
  EXPECT_EQ(manager_.login(device->mac(), "admin", fresh), 0);
  EXPECT_EQ(manager_.login(device->mac(), "admin", "Wrong-Secret-9"), 1);
  EXPECT_EQ(manager_._importQrCode(device->mac(), "admin", fresh, nullptr), 0);
  Arrivals arrivals;
  // Changes the password back to the first one through the worker, so the queue's log messages are
  // covered too.
  ASSERT_EQ(manager_.modifyPasswordAsync(device->mac(), "admin", fresh, login, arrivals.callback(1)), 0);
  ASSERT_TRUE(arrivals.waitForCount(1));
  EXPECT_EQ(arrivals.all()[0].status, 200);
  // The worker has to be finished before the log is read, or its last messages could be missed.
  manager_.stop();

  std::string encrypted;
  ASSERT_TRUE(encryptPassword("onvif", onvif, encrypted));
  const std::string text = log.text();
  // Guards the search below: with an empty log it would find no secret and pass without having
  // tested anything.
  EXPECT_NE(text.find("ModifyPassword"), std::string::npos) << "the exchanges are logged";
  // The encoded and encrypted forms are searched for as well, because Base64 can be turned back by
  // anyone who reads the log.
  for (const std::string& secret : {login, fresh, onvif, std::string("Wrong-Secret-9"), tooLong, codec.encode(login),
                                    codec.encode(fresh), codec.encode(onvif), encrypted}) {
    EXPECT_EQ(text.find(secret), std::string::npos) << secret << " is in the log:\n" << text;
  }
}

}  // namespace
