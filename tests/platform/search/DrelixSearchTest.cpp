// The search library against simulated devices, inside a private network namespace.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <algorithm>
#include <array>
#include <atomic>
#include <cstdlib>
#include <set>
#include <thread>

#include "HangGuard.h"
#include "SearchTestSupport.h"
#include "platform/search/DrelixSearch.h"

namespace {

using testsupport::SearchRecorder;

// Turns 00:16:5E:00:10:01 into the bytes 00 16 5E 00 10 01, the form the library calls take. The
// %x conversions need unsigned int targets, hence the detour through b. Groups that are missing
// stay 0.
std::array<unsigned char, 6> macBytes(const std::string& text) {
  std::array<unsigned char, 6> out{};
  unsigned b[6] = {};
  std::sscanf(text.c_str(), "%x:%x:%x:%x:%x:%x", &b[0], &b[1], &b[2], &b[3], &b[4], &b[5]);
  for (int i = 0; i < 6; ++i) out[i] = static_cast<unsigned char>(b[i]);
  return out;
}

// The serial number element carries the MAC address, the same one the calls pass as bytes. With
// DHCP on, the address may be empty.
std::string setIpDocument(const std::string& mac, const std::string& password, const std::string& ip,
                          bool dhcp = false) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<searchSetIP><password>" + password + "</password><serialNo>" +
         mac + "</serialNo><dhcpSwitch>" + (dhcp ? "true" : "false") + "</dhcpSwitch><ipAddr>" + ip +
         "</ipAddr><maskAddr>255.255.255.0</maskAddr><route>192.168.5.1</route><dns1>8.8.8.8</dns1>"
         "<dns2>0.0.0.0</dns2><encryptType>none</encryptType></searchSetIP>";
}

// Each test gets three simulated devices, a search profile that matches them and a recorder for
// the callbacks. The library itself is not started here, because several tests need to act before
// that.
class DrelixSearchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Comes before anything touches the network: outside a private namespace the tests would
    // search the real one.
    if (const std::string why = testsupport::privateNetworkProblem(); !why.empty()) GTEST_SKIP() << why;
    ASSERT_TRUE(dir_.isValid());
    discovery_ = testsupport::testDiscovery();
    // The profile and the simulator take the same discovery settings, so that both sides use the
    // same group and ports. The profile has to be in place before a test starts the library.
    testsupport::useSearchProfile(dir_, discovery_);
    devices_ = testsupport::addSimDevices(simulator_, 3);
    std::string error;
    ASSERT_TRUE(simulator_.startDiscovery(discovery_, &error)) << error;
  }
  void TearDown() override {
    // Quit comes first, so no callback can reach recorder_ once the members are destroyed. It also
    // runs for tests that never started the library or already ended it, where it just returns
    // kDrelixNotInitialised.
    DRELIX_SEARCH_Quit();
    simulator_.stop();
  }
  // A failed ASSERT leaves only this helper, not the test that called it; the test goes on and
  // fails at its next step.
  void initial() { ASSERT_EQ(DRELIX_SEARCH_Initial(&SearchRecorder::callback, &recorder_, 0x60), kDrelixOk); }
  // One manual pass from a clean slate, and its end.
  void manualPass() {
    // Cleared before the pass starts, so the wait below counts the end of this pass and not of an
    // earlier one. Counts taken afterwards belong to this pass alone.
    recorder_.clear();
    ASSERT_EQ(DRELIX_SEARCH_Manual(), kDrelixOk);
    ASSERT_TRUE(recorder_.waitFor(kDrelixPassEnd, 1));
  }

  QTemporaryDir dir_;
  SimDiscoveryConfig discovery_;
  DeviceSimulator simulator_;
  std::vector<std::shared_ptr<SimDevice>> devices_;
  SearchRecorder recorder_;
};

TEST_F(DrelixSearchTest, CallsBeforeInitialAndAfterQuitAreHarmless) {
  const auto mac = macBytes(devices_[0]->mac());
  // Run twice, before the first start and after Quit, because both states must answer alike. The
  // arguments are plausible ones, so the missing start is what gets reported.
  const auto everyCall = [&] {
    EXPECT_EQ(DRELIX_SEARCH_StartAuto(5), kDrelixNotInitialised);
    EXPECT_EQ(DRELIX_SEARCH_StopAuto(), kDrelixNotInitialised);
    EXPECT_EQ(DRELIX_SEARCH_ClearDeviceInfo(), kDrelixNotInitialised);
    EXPECT_EQ(DRELIX_SEARCH_Manual(), kDrelixNotInitialised);
    EXPECT_EQ(DRELIX_SEARCH_SetNetworkAdapter("lo"), kDrelixNotInitialised);
    EXPECT_EQ(DRELIX_SET_CONFIG(mac.data(), "<searchSetIP/>"), kDrelixNotInitialised);
    EXPECT_EQ(DRELIX_SET_DevRestoreDefault(mac.data()), kDrelixNotInitialised);
    EXPECT_EQ(DRELIX_ActivateDevice("5.2.0.1", "127.0.0.2", 80, "Abcdef1!", true), kDrelixNotInitialised);
    EXPECT_EQ(DRELIX_SEARCH_Quit(), kDrelixNotInitialised);
  };
  everyCall();
  // A start refused for its null callback leaves the library stopped, so the start on the next
  // line succeeds.
  EXPECT_EQ(DRELIX_SEARCH_Initial(nullptr, nullptr, 0), kDrelixBadArgument);
  initial();
  // The second start is refused and the first stays in force, which the successful Quit after it
  // confirms.
  EXPECT_EQ(DRELIX_SEARCH_Initial(&SearchRecorder::callback, &recorder_, 0), kDrelixAlreadyInitialised);
  EXPECT_EQ(DRELIX_SEARCH_Quit(), kDrelixOk);
  everyCall();
  // No pass was requested, so neither starting nor quitting may have called back.
  EXPECT_TRUE(recorder_.events().empty());
}

TEST_F(DrelixSearchTest, ManualPassReportsEveryDeviceThenItsEndWithinFiveSeconds) {
  // Bounds the whole test, since a lock-up inside a library call would not be caught by the timed
  // waits.
  testsupport::HangGuard guard("manual pass");
  initial();
  const auto started = std::chrono::steady_clock::now();
  ASSERT_EQ(DRELIX_SEARCH_Manual(), kDrelixOk);
  ASSERT_TRUE(recorder_.waitFor(kDrelixPassEnd, 1, std::chrono::seconds(5)));
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
  const auto events = recorder_.events();
  // Three devices and one pass end. It stops here on another count, because the lines below index
  // the events.
  ASSERT_EQ(events.size(), 4u);
  std::set<std::string> found;
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(events[i].code, kDrelixDeviceFound);
    // The devices may answer in any order, so their addresses are collected in a set and only the
    // pass end has a fixed place, the last.
    found.insert(events[i].mac);
    EXPECT_NE(events[i].xml.find("<multicastSearchResult>"), std::string::npos);
  }
  EXPECT_EQ(found, (std::set<std::string>{"00:16:5E:00:10:01", "00:16:5E:00:10:02", "00:16:5E:00:10:03"}));
  EXPECT_EQ(events[3].code, kDrelixPassEnd);
  EXPECT_EQ(events[3].mac, "");
  for (const auto& e : events) {
    // The callbacks share one thread that is not the caller's. A callback therefore needs no lock
    // against other callbacks, but it does against the thread that started the search.
    EXPECT_EQ(e.thread, events[0].thread) << "one library thread";
    EXPECT_NE(e.thread, std::this_thread::get_id());
  }

  // Known devices are not found again...
  manualPass();
  // The pass still ends with its event; only the found events are missing.
  EXPECT_EQ(recorder_.count(kDrelixDeviceFound), 0u);
  // ...until the library forgets them.
  ASSERT_EQ(DRELIX_SEARCH_ClearDeviceInfo(), kDrelixOk);
  manualPass();
  EXPECT_EQ(recorder_.count(kDrelixDeviceFound), 3u);
}

// A pass sends on the adapters known before it and looks them up again afterwards: one that
// came up since the last look still gets the request in that same pass.
TEST_F(DrelixSearchTest, AnAdapterThatCameUpSinceTheLastLookIsSearchedInThisPass) {
  testsupport::HangGuard guard("adapter up");
  // Taken down before the library starts, so its first look at the adapters cannot find a usable
  // loopback. This changes the interface of the test's own network namespace.
  ASSERT_EQ(std::system("ip link set lo down"), 0);
  initial();
  // Up again before the pass but after the library's look, which is the gap this test is about.
  ASSERT_EQ(std::system("ip link set lo up"), 0);
  ASSERT_EQ(DRELIX_SEARCH_Manual(), kDrelixOk);
  ASSERT_TRUE(recorder_.waitFor(kDrelixPassEnd, 1, std::chrono::seconds(5)));
  EXPECT_EQ(recorder_.count(kDrelixDeviceFound), 3u);
}

TEST_F(DrelixSearchTest, RunningTimeAloneIsNoChangeButNewSettingsAre) {
  testsupport::HangGuard guard("changes");
  initial();
  ASSERT_EQ(DRELIX_SEARCH_StartAuto(1), kDrelixOk);
  // Three passes span more than two seconds: the running time moved on meanwhile.
  ASSERT_TRUE(recorder_.waitFor(kDrelixPassEnd, 3, std::chrono::seconds(6)));
  // Three in total over three passes: each device was reported by the first pass that saw it and
  // not again.
  EXPECT_EQ(recorder_.count(kDrelixDeviceFound), 3u);
  EXPECT_EQ(recorder_.count(kDrelixDeviceChanged), 0u);
  // Stopped so that the change reported below comes from the request and not from the next
  // automatic pass.
  ASSERT_EQ(DRELIX_SEARCH_StopAuto(), kDrelixOk);

  const std::string mac = devices_[1]->mac();
  const auto bytes = macBytes(mac);
  // Drops the events of the automatic passes, so the first event afterwards is the change itself.
  recorder_.clear();
  EXPECT_EQ(DRELIX_SET_CONFIG(bytes.data(), setIpDocument(mac, "Sim-Pass-1", "192.168.5.20").c_str()), kDrelixOk);
  ASSERT_TRUE(recorder_.waitFor(kDrelixDeviceChanged, 1));
  const auto events = recorder_.events();
  EXPECT_EQ(events.front().mac, mac);
  // The changed event must carry the new document, not the one the library had stored.
  EXPECT_NE(events.front().xml.find("<ip>192.168.5.20</ip>"), std::string::npos);
  // Checks the device's own state too, since the library could report success without the device
  // having applied anything.
  EXPECT_EQ(devices_[1]->network().ip, "192.168.5.20");
  EXPECT_EQ(devices_[1]->network().gateway, "192.168.5.1");
}

// A library that has seen no answer of the device knows no nonce: it asks the device for one on
// the request's own socket and proves with that, never sending a SETIP without a nonce.
TEST_F(DrelixSearchTest, ASetIpBeforeAnyAnswerFetchesTheNonceFirst) {
  testsupport::HangGuard guard("no nonce yet");
  // No pass is run after this, so the library starts its request without having searched for the
  // device.
  initial();
  const std::string mac = devices_[2]->mac();
  const auto bytes = macBytes(mac);
  EXPECT_EQ(DRELIX_SET_CONFIG(bytes.data(), setIpDocument(mac, devices_[2]->password(), "192.168.5.60").c_str()),
            kDrelixOk);
  EXPECT_EQ(devices_[2]->network().ip, "192.168.5.60");
  // A search request arrived at the device although the test never asked for a pass.
  EXPECT_FALSE(devices_[2]->requests("SEARCH").empty()) << "the nonce was asked for";
  const auto requests = devices_[2]->requests("SETIP");
  ASSERT_FALSE(requests.empty());
  // Looks at every SETIP that arrived, since a repeated request must carry a nonce as well.
  for (const SimRequest& request : requests) {
    EXPECT_EQ(request.headers.at("nonce").size(), 32u) << "a SETIP went without a nonce";
    EXPECT_EQ(request.headers.at("proof").size(), 64u);
  }
}

// The password stays home: what reaches the device is an empty password element and a proof
// bound to the device's nonce, which changes once the device applied the request.
TEST_F(DrelixSearchTest, TheSetIpPasswordTravelsAsAProofOnly) {
  testsupport::HangGuard guard("proof");
  initial();
  const std::string mac = devices_[0]->mac();
  const auto bytes = macBytes(mac);
  const std::string password = devices_[0]->password();
  EXPECT_EQ(DRELIX_SET_CONFIG(bytes.data(), setIpDocument(mac, password, "192.168.5.40").c_str()), kDrelixOk);
  // The first request used up the nonce the library knew. Success here means it obtained the new
  // one; the old nonce would give a proof the device no longer accepts.
  EXPECT_EQ(DRELIX_SET_CONFIG(bytes.data(), setIpDocument(mac, password, "192.168.5.41").c_str()), kDrelixOk)
      << "the next request proves with the device's new nonce";
  EXPECT_EQ(devices_[0]->network().ip, "192.168.5.41");
  // The closing tag is cut off, so the password cannot be located with certainty. Sending the text
  // as it stands could carry the password out.
  EXPECT_EQ(DRELIX_SET_CONFIG(bytes.data(), "<searchSetIP><password>x</password"), kDrelixBadArgument)
      << "a document the library cannot take the password out of is not sent";
  const auto requests = devices_[0]->requests("SETIP");
  // At least two, not exactly two, because a request may be sent more than once.
  ASSERT_GE(requests.size(), 2u);
  for (const SimRequest& request : requests) {
    EXPECT_EQ(request.body.find(password), std::string::npos) << request.body;
    // An XML writer may spell an empty element either way, and both are accepted.
    EXPECT_TRUE(request.body.find("<password/>") != std::string::npos ||
                request.body.find("<password></password>") != std::string::npos)
        << request.body;
  }
}

TEST_F(DrelixSearchTest, DeviceGoneAfterMissedPassesWithItsLastDocument) {
  testsupport::HangGuard guard("gone");
  initial();
  // The devices must be known first; a device that was never found cannot be reported as gone.
  manualPass();
  ASSERT_EQ(recorder_.count(kDrelixDeviceFound), 3u);
  SimFaults faults;
  // Mutes only the answers to searches; the device object stays in place and can be brought back
  // below.
  faults.searchSilent = true;
  devices_[2]->setFaults(faults);
  manualPass();  // first miss: still known
  EXPECT_EQ(recorder_.count(kDrelixDeviceGone), 0u);
  manualPass();  // second miss: gone, before the end of that pass
  const auto events = recorder_.events();
  // The recorder was cleared at the start of this pass, so exactly the loss and the pass end
  // remain, in that order.
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].code, kDrelixDeviceGone);
  EXPECT_EQ(events[0].mac, devices_[2]->mac());
  // The device said nothing in this pass, so the document must come from what the library
  // remembered of it.
  EXPECT_NE(events[0].xml.find("<devName>IPC-3</devName>"), std::string::npos);
  EXPECT_EQ(events[1].code, kDrelixPassEnd);

  devices_[2]->setFaults({});
  manualPass();
  // Once gone, the device counts as new again, so its return is reported as found and not as
  // changed.
  EXPECT_EQ(recorder_.count(kDrelixDeviceFound, devices_[2]->mac()), 1u);
}

TEST_F(DrelixSearchTest, SetConfigAndRestoreReportWhatTheDeviceAnswered) {
  testsupport::HangGuard guard("requests");
  initial();
  const std::string mac = devices_[0]->mac();
  const auto bytes = macBytes(mac);
  struct Row {
    const char* what;
    std::string document;
    bool silent;
    int expected;
  };
  // The order matters: the last two rows change the device, and the checks after the loop rely on
  // both. The wrong password and the refusals come back as different codes, so a caller can ask
  // for the password again only when that is the cause.
  const Row rows[] = {
      {"wrong password", setIpDocument(mac, "wrong", "192.168.5.30"), false, kDrelixWrongPassword},
      {"no serial number", "<searchSetIP><password>Sim-Pass-1</password></searchSetIP>", false, kDrelixRefused},
      {"not an address", setIpDocument(mac, "Sim-Pass-1", "192.168.5"), false, kDrelixRefused},
      {"device does not answer", setIpDocument(mac, "Sim-Pass-1", "192.168.5.30"), true, kDrelixNoAnswer},
      {"accepted", setIpDocument(mac, "Sim-Pass-1", "192.168.5.30"), false, kDrelixOk},
      {"DHCP accepted", setIpDocument(mac, "Sim-Pass-1", "", true), false, kDrelixOk},
  };
  for (const Row& row : rows) {
    // New faults for each row, so the silence of one row ends with it.
    SimFaults faults;
    faults.requestsSilent = row.silent;
    devices_[0]->setFaults(faults);
    EXPECT_EQ(DRELIX_SET_CONFIG(bytes.data(), row.document.c_str()), row.expected) << row.what;
  }
  EXPECT_TRUE(devices_[0]->network().dhcp);
  // The DHCP request had an empty address, so the address set by the row before it is still there.
  EXPECT_EQ(devices_[0]->network().ip, "192.168.5.30");
  const auto unknown = macBytes("00:16:5E:00:99:99");
  // Nobody has this MAC address, which looks to the caller just like a device that is switched
  // off.
  EXPECT_EQ(DRELIX_SET_CONFIG(unknown.data(), setIpDocument("00:16:5E:00:99:99", "x", "1.2.3.4").c_str()),
            kDrelixNoAnswer);
  EXPECT_EQ(DRELIX_SET_CONFIG(nullptr, "<searchSetIP/>"), kDrelixBadArgument);
  EXPECT_EQ(DRELIX_SET_CONFIG(bytes.data(), nullptr), kDrelixBadArgument);

  recorder_.clear();
  EXPECT_EQ(DRELIX_SET_DevRestoreDefault(bytes.data()), kDrelixOk);
  // A restored device returns to the address it was created with, and DHCP, switched on by the
  // last row, is off again.
  EXPECT_EQ(devices_[0]->network().ip, devices_[0]->address());
  EXPECT_FALSE(devices_[0]->network().dhcp);
  // The device announces its restored settings; the library knew it from its earlier announcements.
  ASSERT_TRUE(recorder_.waitFor(kDrelixDeviceChanged, 1));
  EXPECT_NE(recorder_.events().front().xml.find("<ip>" + devices_[0]->address() + "</ip>"), std::string::npos);
  // Restoring an unknown device ends without an answer, the same as setting it.
  EXPECT_EQ(DRELIX_SET_DevRestoreDefault(unknown.data()), kDrelixNoAnswer);
}

TEST_F(DrelixSearchTest, ActivationGivesFourOrOneDistinctCodePerFailure) {
  testsupport::HangGuard guard("activation");
  // Takes a device that has no password yet; the three from the fixture are left alone.
  SimDeviceConfig fresh;
  fresh.activated = false;
  fresh.address = "127.0.0.40";
  fresh.mac = "00:16:5E:00:40:01";
  // The simulator and this test share the device, so its state can be inspected after each call.
  const auto device = simulator_.addDevice(fresh);
  ASSERT_TRUE(device);
  initial();
  const std::uint16_t port = device->httpPort();
  // The order of the calls matters: the refusals come first, while the device is still
  // unactivated, and the check after them proves that neither changed it.
  EXPECT_EQ(DRELIX_ActivateDevice("5.2.0.1", "127.0.0.40", port, "short", true), kDrelixWeakPassword);
  EXPECT_EQ(DRELIX_ActivateDevice("4.0.0.0", "127.0.0.40", port, "New-Pass-99", true), kDrelixVersionMismatch);
  EXPECT_FALSE(device->activated());
  EXPECT_EQ(DRELIX_ActivateDevice("5.2.0.1", "127.0.0.40", port, "New-Pass-99", true), kDrelixActivated);
  EXPECT_TRUE(device->activated());
  // The device ends up with the exact password, although the loop below finds it in no request
  // body.
  EXPECT_EQ(device->password(), "New-Pass-99");
  EXPECT_TRUE(device->state().onvifPasswordSet);
  for (const SimRequest& r : device->requests("ActivateDevice"))
    EXPECT_EQ(r.body.find("New-Pass-99"), std::string::npos) << "the password travels encrypted";
  // A second attempt is told apart from the first success, even with the correct password.
  EXPECT_EQ(DRELIX_ActivateDevice("5.2.0.1", "127.0.0.40", port, "New-Pass-99", false), kDrelixAlreadyActivated);

  EXPECT_EQ(DRELIX_ActivateDevice("5.2.0.1", "127.0.0.400", port, "New-Pass-99", true), kDrelixBadArgument);
  EXPECT_EQ(DRELIX_ActivateDevice("5.2.0.1", "127.0.0.40", 0, "New-Pass-99", true), kDrelixBadArgument);
  EXPECT_EQ(DRELIX_ActivateDevice("5.2.0.1", "127.0.0.40", port, "", true), kDrelixBadArgument);
  EXPECT_EQ(DRELIX_ActivateDevice(nullptr, "127.0.0.40", port, "New-Pass-99", true), kDrelixBadArgument);
  EXPECT_EQ(DRELIX_ActivateDevice("5.2.0.1", "127.0.0.41", port, "New-Pass-99", true), kDrelixNoAnswer);

  SimFaults silent;
  // Now the device exists but does not respond, which exercises the time limit rather than a
  // refused connection.
  silent.silent = true;
  device->setFaults(silent);
  const auto started = std::chrono::steady_clock::now();
  EXPECT_EQ(DRELIX_ActivateDevice("5.2.0.1", "127.0.0.40", port, "New-Pass-99", true), kDrelixNoAnswer);
  // Allows one second on top of the 5 s limit, so a loaded machine does not fail the test.
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(6000)) << "bounded by 5 s";
}

TEST_F(DrelixSearchTest, NothingIsCalledBackAfterQuitReturns) {
  testsupport::HangGuard guard("quit");
  // Adds 57 devices to the fixture's three, starting at index 3 because 0 to 2 are taken.
  for (int i = 3; i < 60; ++i) {
    SimDeviceConfig c;
    c.address = DeviceSimulator::loopbackAddress(i);
    c.mac = DeviceSimulator::macAddress(i);
    simulator_.addDevice(c);
  }
  // Each callback sleeps 5 ms, so 60 devices need at least 300 ms on the one library thread. That
  // leaves time for Quit to arrive while callbacks are still waiting.
  struct Slow {
    std::atomic<int> calls{0};
    static void callback(const char*, int, const char*, void* user) {
      static_cast<Slow*>(user)->calls++;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  } slow;
  ASSERT_EQ(DRELIX_SEARCH_Initial(&Slow::callback, &slow, 0), kDrelixOk);
  ASSERT_EQ(DRELIX_SEARCH_Manual(), kDrelixOk);
  // Quitting only makes a point once callbacks have begun.
  ASSERT_TRUE(testsupport::waitFor([&] { return slow.calls > 0; }));
  ASSERT_EQ(DRELIX_SEARCH_Quit(), kDrelixOk);
  // Read after Quit returned; from here on the number must not move. Being below 60 shows that
  // Quit did not wait for the remaining devices to be delivered.
  const int atQuit = slow.calls;
  EXPECT_LT(atQuit, 60);
  // Long enough for many of the waiting callbacks to run if Quit had left them behind.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(slow.calls, atQuit);

  // Quit from inside a callback: that callback is the last one, and the library starts again.
  struct QuitOnFirst {
    std::atomic<int> calls{0};
    static void callback(const char*, int, const char*, void* user) {
      // The old value decides, so only the very first call quits; a second call would merely be
      // counted and fail the check below.
      if (static_cast<QuitOnFirst*>(user)->calls++ == 0) {
        // Here the library's own thread calls Quit, so Quit must not wait for that thread to
        // finish, or it would wait for itself.
        EXPECT_EQ(DRELIX_SEARCH_Quit(), kDrelixOk);
      }
    }
  } quitter;
  ASSERT_EQ(DRELIX_SEARCH_Initial(&QuitOnFirst::callback, &quitter, 0), kDrelixOk);
  ASSERT_EQ(DRELIX_SEARCH_Manual(), kDrelixOk);
  ASSERT_TRUE(testsupport::waitFor([&] { return quitter.calls > 0; }));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(quitter.calls, 1);
  // A start after quitting from a callback must work like any other, and it remembers nothing: all
  // 60 devices are found anew.
  initial();
  manualPass();
  EXPECT_EQ(recorder_.count(kDrelixDeviceFound), 60u);
}

TEST_F(DrelixSearchTest, AdapterChoiceAndConcurrentCallsAreSafe) {
  testsupport::HangGuard guard("concurrency", std::chrono::seconds(30));
  initial();
  // An unknown adapter is refused and the current choice stays, as the pass after it still finds
  // the devices.
  EXPECT_EQ(DRELIX_SEARCH_SetNetworkAdapter("nosuch0"), kDrelixBadArgument);
  manualPass();
  EXPECT_EQ(recorder_.count(kDrelixDeviceFound), 3u);
  // A new adapter: the devices are reported as found again when they next answer.
  EXPECT_EQ(DRELIX_SEARCH_SetNetworkAdapter("lo"), kDrelixOk);
  manualPass();
  EXPECT_EQ(recorder_.count(kDrelixDeviceFound), 3u);

  constexpr int kCallers = 4;
  // Each caller goes round its six calls this often while the others do, however fast they run.
  constexpr int kRoundsEach = 40;
  std::atomic<bool> stop{false};
  // One counter per caller, so a single caller that is stuck cannot hide behind the others'
  // progress.
  std::array<std::atomic<int>, kCallers> calls{};
  std::vector<std::thread> callers;
  for (int t = 0; t < kCallers; ++t) {
    // The index is copied because the loop variable changes; the rest is taken by reference and
    // stays valid because every thread is joined below.
    callers.emplace_back([t, &stop, &calls, this] {
      const auto bytes = macBytes(devices_[t % 3]->mac());
      // The count goes up after each finished call, so a caller blocked inside the library stops
      // counting.
      for (int i = 0; !stop; ++i, ++calls[static_cast<std::size_t>(t)]) {
        // Adding t makes the callers start at different calls: caller 0 begins with a manual pass,
        // caller 3 with StopAuto. Different calls therefore meet each other from the start.
        switch ((i + t) % 6) {
          case 0:
            DRELIX_SEARCH_Manual();
            break;
          case 1:
            DRELIX_SEARCH_ClearDeviceInfo();
            break;
          case 2:
            DRELIX_SEARCH_StartAuto(1);
            break;
          case 3:
            DRELIX_SEARCH_StopAuto();
            break;
          case 4:
            // In this branch i is even or odd just as t is, so callers 0 and 2 pass the empty name
            // while 1 and 3 pass lo, and the choice keeps changing between them.
            DRELIX_SEARCH_SetNetworkAdapter(i % 2 ? "lo" : "");
            break;
          default:
            // The results are not checked here or above, since they depend on what the other
            // callers just did. The point is that every call returns.
            DRELIX_SET_DevRestoreDefault(bytes.data());
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
      }
    });
  }
  const bool allWentRound = testsupport::waitFor(
      [&] {
        // 6 × 40 means 240 finished calls for each caller, not for all together.
        return std::all_of(calls.begin(), calls.end(), [](const std::atomic<int>& n) { return n >= 6 * kRoundsEach; });
      },
      std::chrono::seconds(20));
  // Set whether or not the goal was reached, and the result is checked only after joining: leaving
  // the test with running threads would end the whole program.
  stop = true;
  for (auto& c : callers) c.join();
  EXPECT_TRUE(allWentRound) << "a caller was held up";
  EXPECT_EQ(DRELIX_SEARCH_Quit(), kDrelixOk);
  // Passes still came to their end while the adapter and the mode kept changing.
  EXPECT_GT(recorder_.count(kDrelixPassEnd), 0u);
}

TEST_F(DrelixSearchTest, ThousandDevicesAreAllFoundInOnePass) {
  testsupport::HangGuard guard("thousand devices", std::chrono::seconds(60));
  // Together with the three from the fixture this makes 1000 devices.
  for (int i = 3; i < 1000; ++i) {
    SimDeviceConfig c;
    c.address = DeviceSimulator::loopbackAddress(i);
    c.mac = DeviceSimulator::macAddress(i);
    ASSERT_TRUE(simulator_.addDevice(c)) << i;
  }
  initial();
  manualPass();
  const auto events = recorder_.events();
  std::set<std::string> found;
  for (const auto& e : events)
    if (e.code == kDrelixDeviceFound) found.insert(e.mac);
  // The set shows that no device is missing and the plain count below that none was reported
  // twice; either check alone would miss the other case.
  EXPECT_EQ(found.size(), 1000u);
  EXPECT_EQ(recorder_.count(kDrelixDeviceFound), 1000u) << "each device once";
  // No device may be reported after the end of its pass, even with a thousand answers arriving
  // together.
  EXPECT_EQ(events.back().code, kDrelixPassEnd);
}

}  // namespace
