// One device's firmware upgrade against the simulator: a table of device behaviours and the
// final status each one ends in, then the run's own decisions (tries per address, the waits for
// upgrade mode and restarts, cancellation) with a task whose tries are scripted.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>

#include "FramedTestSupport.h"
#include "HangGuard.h"
#include "SimTestSupport.h"
#include "UpgradeTestSupport.h"
#include "device/upgrade/UpgradeTask.h"

namespace {

using namespace upgradetest;
using namespace std::chrono_literals;

// A loopback address, so a failed connection never leaves the host. The scripted tasks carry it
// too, though their tries connect to nothing.
constexpr const char* kDeadAddress = "127.0.0.254";  // nothing listens there

// One device behaviour and the status the upgrade must end in. A hook left as {} is not called;
// the others run in the order device, package, task and, after the upgrade, check. Rows are filled
// by position, so a hook that is skipped before a later one still needs its {}.
struct DeviceRow {
  const char* name;
  int status;
  // Changes the simulated device before it is added and its upgrade behaviour is set.
  std::function<void(SimDeviceConfig&, SimUpgrade&)> device = {};
  // The type and mode set here go to the constructor of UpgradeTask, so they have to fit the
  // trailer chosen in the recipe unless the row wants a refusal.
  std::function<void(PackageRecipe&, int& type, int& mode)> package = {};
  // Changes what the task knows, not the device: with a dead address in the record, the simulated
  // device still listens at its own.
  std::function<void(zyr::DeviceInfo&, UpgradeSettings&)> task = {};
  // What else must hold afterwards.
  std::function<void(const SimDevice&, const RecordingListener&, const std::string& package)> check = {};
};

// The package without its trailer: 564 bytes with a trailer of 64 give the first 500. The trailer
// must not be longer than the package, because the unsigned subtraction would wrap.
std::string payloadOf(const std::string& package, std::size_t trailer) {
  return package.substr(0, package.size() - trailer);
}

// Counts the logins that reached the device, which shows whether a refused login was repeated.
std::size_t loginCount(const SimDevice& d) { return d.requests("Login").size(); }

class UpgradeTaskTableTest : public ::testing::TestWithParam<DeviceRow> {
 protected:
  void SetUp() override { framedtest::useQuickSettings(); }
  // A member of the fixture, so it outlives the task and the feed that the test body builds on it.
  DeviceSimulator sim_;
};

// Builds the device, the package and the record from the row, runs the task on the test's own
// thread and then compares three views: the events at the listener, the status of the task and
// what the device recorded.
TEST_P(UpgradeTaskTableTest, EndsWithItsStatus) {
  testsupport::HangGuard guard(GetParam().name, 60s);
  const DeviceRow& row = GetParam();
  SimDeviceConfig config = simtest::deviceConfig(0);
  SimUpgrade behaviour;
  behaviour.keepFirmware = false;
  // A default that a row may still change, because its device hook runs after this line.
  behaviour.rebootDownMs = 400;
  // Has to come before addDevice, which takes the config.
  if (row.device) row.device(config, behaviour);
  std::string error;
  const auto device = sim_.addDevice(config, &error);
  ASSERT_TRUE(device) << error;
  device->setUpgrade(behaviour);

  PackageRecipe recipe;
  int type = kUpgradeSoftware;
  int mode = 0;
  if (row.package) row.package(recipe, type, mode);
  const std::string package = makePackage(recipe);

  // Made from the added device and then handed to the task hook, so a row can replace addresses
  // that already work.
  auto record = recordOf(*device);
  UpgradeSettings settings = quickSettings();
  if (row.task) row.task(*record, settings);
  RecordingListener listener;
  // Uses the default password of the config, not that of this device. A row that gives the device
  // another password therefore produces a wrong login.
  UpgradeTask task(&listener, "admin", SimDeviceConfig().password, record, type, mode);
  task.setPackage(std::make_shared<const std::string>(package)).setSettings(settings);
  // Nothing else in this test tells the task that the device went away or came back. Declared
  // last, so it is destroyed before the task and the simulator it refers to.
  PresenceFeed feed(sim_, task);

  // Returns only when the upgrade has ended, so everything below sees the final state.
  task.run();
  EXPECT_EQ(listener.finished(record->mac), row.status);
  EXPECT_EQ(task.status(), row.status);
  // Every outcome gives exactly one start and one finish, even that of a device without an
  // address, where no attempt is made.
  EXPECT_EQ(listener.count("start"), 1u);
  EXPECT_EQ(listener.count("finished"), 1u);
  EXPECT_TRUE(task.isFinished());
  const SimUpgradeRecord seen = device->upgradeRecord();
  // 100 % is shown only for a transfer whose every block the device confirmed.
  if (listener.maxProgress(record->mac) == 100) {
    // The reverse need not hold: a device can receive block 100 without confirming it, and the
    // progress then stays at 99.
    EXPECT_EQ(seen.lastBlock, 100u);
  }
  // A success needs all 100 blocks, in order, in one session. A login refused beforehand does not
  // add a session: wantsTheUpgradeModeLogin logs in twice and still passes here.
  if (row.status == kUpgradeSuccess) {
    EXPECT_EQ(listener.maxProgress(record->mac), 100);
    EXPECT_EQ(seen.blocks, 100);
    EXPECT_TRUE(seen.inOrder);
    EXPECT_EQ(seen.sessions, 1);
  }
  if (row.check) row.check(*device, listener, package);
}

// What a camera must have received for a plain software package: the bytes before the 64-byte
// trailer, under command 0xA02, followed by one restart.
const auto softwarePayloadArrived = [](const SimDevice& d, const RecordingListener&, const std::string& package) {
  EXPECT_EQ(d.upgradeRecord().md5, md5Upper(payloadOf(package, 64)));
  EXPECT_EQ(d.upgradeRecord().command, 0xA02u);
  EXPECT_EQ(d.upgradeRecord().reboots, 1);
};

// Some statuses are plain numbers that depend on the error code from the device: code 1 ends as
// 20, code 22 as 22 and code 7 as 8. The name of each row becomes part of the test name and has to
// be unique.
INSTANTIATE_TEST_SUITE_P(Devices, UpgradeTaskTableTest,
                         ::testing::
                             Values(
                                 DeviceRow{"goodCamera",
                                           kUpgradeSuccess,
                                           {},
                                           {},
                                           {},
                                           [](const SimDevice& d, const RecordingListener& l, const std::string& p) {
                                             softwarePayloadArrived(d, l, p);
                                             EXPECT_EQ(d.softwareVersion(), "5.2.0.2");
                                             // One login is enough here, and the mode is not
                                             // switched, because the row leaves the mode at 0.
                                             EXPECT_EQ(loginCount(d), 1u);
                                             EXPECT_FALSE(d.upgradeRecord().modeSwitched);
                                             // Started, waiting for the restart, done.
                                             const auto statuses = l.calls("status");
                                             // Asserted because the lines below index from the
                                             // end, and size() - 2 would wrap on a shorter list.
                                             ASSERT_GE(statuses.size(), 3u);
                                             EXPECT_EQ(statuses.front().b, kUpgradeStarted);
                                             EXPECT_EQ(statuses[statuses.size() - 2].b, kUpgradeWaitingForDevice);
                                             EXPECT_EQ(statuses.back().b, kUpgradeSuccess);
                                           }},
                                 // A software upgrade must show in the version the device comes back with.
                                 DeviceRow{"backWithTheOldVersion",
                                           kUpgradeTimeout,
                                           [](SimDeviceConfig&, SimUpgrade& u) { u.newVersion = false; },
                                           {},
                                           {},
                                           [](const SimDevice& d, const RecordingListener&, const std::string&) {
                                             // The device did restart, and the version alone keeps
                                             // this from being a success.
                                             EXPECT_EQ(d.softwareVersion(), "5.2.0.1");
                                             EXPECT_EQ(d.upgradeRecord().reboots, 1);
                                           }},
                                 DeviceRow{"neverComesBack", kUpgradeRebootTimeout,
                                           [](SimDeviceConfig&, SimUpgrade& u) { u.comeBack = false; }},
                                 DeviceRow{"neverRestarts", kUpgradeTimeout,
                                           [](SimDeviceConfig&, SimUpgrade& u) { u.reboot = false; }},
                                 DeviceRow{"refusesBlock1",
                                           20,
                                           [](SimDeviceConfig&, SimUpgrade& u) {
                                             // The refusal comes before any block was taken, so
                                             // the run may start again. It makes two tries, the
                                             // limit that the quick settings give one address.
                                             u.errorAtBlock = 1;
                                             u.errorCode = 1;
                                           },
                                           {},
                                           {},
                                           [](const SimDevice& d, const RecordingListener& l, const std::string&) {
                                             EXPECT_EQ(d.upgradeRecord().sessions, 2);  // nothing taken: tried again
                                             EXPECT_EQ(l.count("attempt"), 2u);
                                           }},
                                 DeviceRow{"refusesMidway22",
                                           22,
                                           [](SimDeviceConfig&, SimUpgrade& u) {
                                             // Blocks 1 to 49 are confirmed before the refusal, so
                                             // the progress stops at 49.
                                             u.errorAtBlock = 50;
                                             u.errorCode = 22;
                                           },
                                           {},
                                           {},
                                           [](const SimDevice& d, const RecordingListener& l, const std::string&) {
                                             EXPECT_EQ(d.upgradeRecord().sessions,
                                                       1);  // a device that took blocks is not tried again
                                             EXPECT_EQ(l.maxProgress(d.mac()), 49);
                                           }},
                                 DeviceRow{"refusesMidwayOtherCode", 8,
                                           [](SimDeviceConfig&, SimUpgrade& u) {
                                             // The same block as in the row above with another
                                             // code: 7 is not passed on as it is but ends as 8.
                                             u.errorAtBlock = 50;
                                             u.errorCode = 7;
                                           }},
                                 DeviceRow{"silentFromBlock1",
                                           kUpgradeTimeout,
                                           [](SimDeviceConfig&, SimUpgrade& u) { u.silentFromBlock = 1; },
                                           {},
                                           [](zyr::DeviceInfo&, UpgradeSettings& s) { s.progressMs = 300; },
                                           [](const SimDevice& d, const RecordingListener&, const std::string&) {
                                             // Silence counts like a refusal here: with no block
                                             // confirmed within the 300 ms set above, a second
                                             // session is opened.
                                             EXPECT_EQ(d.upgradeRecord().sessions, 2);
                                           }},
                                 DeviceRow{"silentFromBlock50",
                                           kUpgradeTimeout,
                                           [](SimDeviceConfig&, SimUpgrade& u) { u.silentFromBlock = 50; },
                                           {},
                                           [](zyr::DeviceInfo&, UpgradeSettings& s) { s.progressMs = 300; },
                                           [](const SimDevice& d, const RecordingListener& l, const std::string&) {
                                             // The 49 confirmed blocks rule out a second session,
                                             // unlike silence from block 1.
                                             EXPECT_EQ(d.upgradeRecord().sessions, 1);
                                             EXPECT_EQ(l.maxProgress(d.mac()), 49);
                                           }},
                                 DeviceRow{"silentAfterTheLastBlock",
                                           kUpgradeTimeout,
                                           [](SimDeviceConfig&, SimUpgrade& u) { u.silentFromBlock = 100; },
                                           {},
                                           [](zyr::DeviceInfo&, UpgradeSettings& s) { s.completeMs = 300; },
                                           [](const SimDevice& d, const RecordingListener& l, const std::string&) {
                                             // The row shortens completeMs, not progressMs,
                                             // because the answer to the last block has a limit of
                                             // its own. Without that answer the progress stays at
                                             // 99.
                                             EXPECT_EQ(l.maxProgress(d.mac()), 99);
                                           }},
                                 DeviceRow{"dropsTheLinkAtBlock30",
                                           kUpgradeFailed,
                                           [](SimDeviceConfig&, SimUpgrade& u) { u.dropAtBlock = 30; },
                                           {},
                                           {},
                                           [](const SimDevice& d, const RecordingListener& l, const std::string&) {
                                             // 29 blocks were confirmed before the link broke at
                                             // the 30th. The row below loses the link at block 100
                                             // and ends as kUpgradeTimeout, not as kUpgradeFailed.
                                             EXPECT_EQ(l.maxProgress(d.mac()), 29);
                                             EXPECT_EQ(d.upgradeRecord().sessions, 1);
                                           }},
                                 DeviceRow{
                                     "dropsTheLinkAtBlock100", kUpgradeTimeout,
                                     [](SimDeviceConfig&, SimUpgrade& u) { u.dropAtBlock = 100; }},
                                 // Restarting before it confirmed the last block is no success, whatever it did.
                                 DeviceRow{"restartsWithoutConfirmingTheLastBlock",
                                           kUpgradeTimeout,
                                           [](SimDeviceConfig&, SimUpgrade& u) { u.acknowledgeLast = false; },
                                           {},
                                           {},
                                           [](const SimDevice& d, const RecordingListener& l, const std::string&) {
                                             // The device did get block 100, as the next line
                                             // shows, but only a confirmed block raises the
                                             // progress.
                                             EXPECT_EQ(l.maxProgress(d.mac()), 99);
                                             EXPECT_EQ(d.upgradeRecord().lastBlock, 100u);
                                           }},
                                 // Not tried again: a device locks an account after some failed logins.
                                 DeviceRow{
                                     "wrongPassword",
                                     kUpgradeWrongCredentials,
                                     [](SimDeviceConfig& c, SimUpgrade&) { c.password = "Another-Pass-2"; },
                                     {},
                                     {},
                                     [](const SimDevice& d, const RecordingListener&, const std::string&) {
                                       EXPECT_EQ(loginCount(d), 1u);
                                       EXPECT_EQ(d.upgradeRecord().blocks, 0);
                                     }},
                                 DeviceRow{
                                     "wantsTheUpgradeModeLogin",
                                     kUpgradeSuccess,
                                     [](SimDeviceConfig&, SimUpgrade& u) { u.refuseNormalLogin = 23; },
                                     {},
                                     {},
                                     [](const SimDevice& d, const RecordingListener&, const std::string&) {
                                       const auto logins = d.requests("Login");
                                       // Asserted because both logins are read by index below.
                                       ASSERT_EQ(logins.size(), 2u);
                                       // The first login is a normal one. The refusal with 23
                                       // makes the task repeat it with the upgrade flag, which the
                                       // second login has to carry.
                                       EXPECT_FALSE(SimFramedCodec::decodeLogin(d.config(), logins[0].body).upgrade);
                                       EXPECT_TRUE(SimFramedCodec::decodeLogin(d.config(), logins[1].body).upgrade);
                                     }},
                                 DeviceRow{"refusesBothLogins",
                                           kUpgradeNeedsNormalLogin,
                                           [](SimDeviceConfig&, SimUpgrade& u) {
                                             // Each kind of login is refused in favour of the
                                             // other, so the run could swap between them without
                                             // end. The limit on tries stops it after two logins,
                                             // with the last refusal as its status.
                                             u.refuseNormalLogin = 23;
                                             u.refuseUpgradeLogin = 24;
                                           },
                                           {},
                                           {},
                                           [](const SimDevice& d, const RecordingListener&, const std::string&) {
                                             EXPECT_EQ(loginCount(d), 2u);
                                           }},
                                 DeviceRow{
                                     "newerProtocol",
                                     kUpgradeUnsupportedDevice,
                                     [](SimDeviceConfig& c, SimUpgrade&) { c.protocolVersion = 4; },
                                     {},
                                     {},
                                     [](const SimDevice& d, const RecordingListener& l, const std::string&) {
                                       // Another try cannot change the protocol version, so a
                                       // single attempt is made. The row below expects the same
                                       // status for a version that is too low.
                                       EXPECT_EQ(l.count("attempt", d.mac()), 1u);
                                     }},
                                 DeviceRow{
                                     "olderProtocol", kUpgradeUnsupportedDevice,
                                     [](SimDeviceConfig& c, SimUpgrade&) { c.protocolVersion = 2; }},
                                 DeviceRow{"packageForAnotherProduct",
                                           kUpgradeInvalidPackage,
                                           {},
                                           [](PackageRecipe& p, int&, int&) { p.productType = 0x1111; },
                                           {},
                                           [](const SimDevice& d, const RecordingListener& l, const std::string&) {
                                             // The refusal comes from the check of the package,
                                             // before any block goes out, and it is not tried
                                             // again.
                                             EXPECT_EQ(d.upgradeRecord().blocks, 0);
                                             EXPECT_EQ(l.count("attempt", d.mac()), 1u);
                                           }},
                                 DeviceRow{"superUserTakesAnotherProduct",
                                           kUpgradeSuccess,
                                           {},
                                           [](PackageRecipe& p, int&, int&) { p.productType = 0x1111; },
                                           [](zyr::DeviceInfo&, UpgradeSettings& s) { s.superUser = true; }},
                                 DeviceRow{
                                     "gzipTo402", kUpgradeInvalidPackage,
                                     [](SimDeviceConfig& c, SimUpgrade&) { c.softwareVersion = "4.0.2.0"; },
                                     [](PackageRecipe& p, int&, int&) { p.kind = Kind::Gzip; }},
                                 DeviceRow{
                                     "plainTo4010",
                                     kUpgradeSuccess,
                                     [](SimDeviceConfig& c, SimUpgrade&) { c.softwareVersion = "4.0.10.0"; },
                                     {},
                                     {},
                                     [](const SimDevice& d, const RecordingListener&, const std::string&) {
                                       // 4.0.10 counts as later than 4.0.2, so the plain package
                                       // is taken. A comparison by characters would refuse it. The
                                       // simulated update raises the last part by one.
                                       EXPECT_EQ(d.softwareVersion(), "4.0.10.1");
                                     }},
                                 DeviceRow{
                                     "plainTo3x", kUpgradeInvalidPackage,
                                     [](SimDeviceConfig& c, SimUpgrade&) { c.softwareVersion = "3.9.0.0"; }},
                                 // Other package kinds: the version need not change, the device's return is enough.
                                 DeviceRow{"type1Package",
                                           kUpgradeSuccess,
                                           [](SimDeviceConfig&, SimUpgrade& u) { u.newVersion = false; },
                                           [](PackageRecipe& p, int& type, int&) {
                                             // Type 1 is accepted only with the other trailer and
                                             // content kind 2, so these three lines belong
                                             // together.
                                             p.trailer = Trailer::Other;
                                             p.contentKind = 2;
                                             type = 1;
                                           },
                                           {},
                                           [](const SimDevice& d, const RecordingListener&, const std::string& p) {
                                             // Type 1 travels under a command of its own, and its
                                             // trailer is 16 bytes long instead of 64.
                                             EXPECT_EQ(d.upgradeRecord().command, 0x801u);
                                             EXPECT_EQ(d.upgradeRecord().md5, md5Upper(payloadOf(p, 16)));
                                           }},
                                 DeviceRow{"type3Package",
                                           kUpgradeSuccess,
                                           [](SimDeviceConfig&, SimUpgrade& u) { u.newVersion = false; },
                                           [](PackageRecipe& p, int& type, int&) {
                                             // Type 3 goes with content kind 5. With 2, the kind
                                             // for type 1, the check would refuse the package.
                                             p.trailer = Trailer::Other;
                                             p.contentKind = 5;
                                             type = 3;
                                           },
                                           {},
                                           [](const SimDevice& d, const RecordingListener&, const std::string&) {
                                             // The command follows the type of the package: 0x805
                                             // here, 0x801 for type 1 and 0xA02 for the software
                                             // package above.
                                             EXPECT_EQ(d.upgradeRecord().command, 0x805u);
                                           }},
                                 DeviceRow{"type2NeverComesBack", kUpgradeRebootTimeout,
                                           [](SimDeviceConfig&, SimUpgrade& u) { u.comeBack = false; },
                                           [](PackageRecipe& p, int& type, int&) {
                                             // Type 2 goes with content kind 1. The version need
                                             // not change for it, but the device still has to come
                                             // back, so its absence ends the run as a reboot
                                             // timeout.
                                             p.trailer = Trailer::Other;
                                             p.contentKind = 1;
                                             type = 2;
                                           }},
                                 // Mode 1 with a plain package switches the device's mode between blocks 99 and 100.
                                 DeviceRow{"modeSwitchBeforeTheLastBlock",
                                           kUpgradeSuccess,
                                           [](SimDeviceConfig&, SimUpgrade& u) { u.refuseLastWithoutMode = true; },
                                           [](PackageRecipe&, int&, int& mode) { mode = 1; },
                                           {},
                                           [](const SimDevice& d, const RecordingListener&, const std::string&) {
                                             EXPECT_TRUE(d.upgradeRecord().modeSwitched);
                                             // 99 places the switch exactly between the last two
                                             // blocks. A later switch would come after the device
                                             // has refused block 100.
                                             EXPECT_EQ(d.upgradeRecord().blocksBeforeMode, 99);
                                             EXPECT_EQ(d.upgradeRecord().mode, 1u);
                                           }},
                                 DeviceRow{"noModeSwitchInMode0",
                                           20,
                                           [](SimDeviceConfig&, SimUpgrade& u) { u.refuseLastWithoutMode = true; },
                                           {},
                                           {},
                                           [](const SimDevice& d, const RecordingListener& l, const std::string&) {
                                             // The same device as in the row above, but mode 0
                                             // sends no switch, so block 100 is refused and the
                                             // progress stays at 99.
                                             EXPECT_FALSE(d.upgradeRecord().modeSwitched);
                                             EXPECT_EQ(l.maxProgress(d.mac()), 99);
                                           }},
                                 DeviceRow{"noModeSwitchForGzip",
                                           20, [](SimDeviceConfig&, SimUpgrade& u) { u.refuseLastWithoutMode = true; },
                                           [](PackageRecipe& p, int&, int& mode) {
                                             // Mode 1 alone is not enough: for a gzip package no
                                             // switch is sent, and the device refuses the last
                                             // block as it does in mode 0.
                                             p.kind = Kind::Gzip;
                                             mode = 1;
                                           }},
                                 // A new-format package goes to an activated device whole, after a login
                                 // like every other package.
                                 DeviceRow{"newFormatToAnActivatedDevice",
                                           kUpgradeSuccess,
                                           {},
                                           [](PackageRecipe& p, int&, int&) {
                                             // The kind and the trailer change together, because a
                                             // new-format package has no trailer and is sent
                                             // whole.
                                             p.kind = Kind::NewFormat;
                                             p.trailer = Trailer::None;
                                           },
                                           {},
                                           [](const SimDevice& d, const RecordingListener&, const std::string& p) {
                                             EXPECT_EQ(loginCount(d), 1u);
                                             EXPECT_EQ(d.requests("0xA01").size(), 1u);
                                             // The digest is that of the whole file, with nothing
                                             // cut from its end, and the command is 0xA01 instead
                                             // of 0xA02.
                                             EXPECT_EQ(d.upgradeRecord().md5, md5Upper(p));
                                           }},
                                 // Another password: the login refusal ends the upgrade, nothing of the
                                 // package goes and the device keeps its version.
                                 DeviceRow{"newFormatToAnActivatedDeviceWithAnotherPassword",
                                           kUpgradeWrongCredentials,
                                           [](SimDeviceConfig& c, SimUpgrade&) { c.password = "Another-Pass-2"; },
                                           [](PackageRecipe& p, int&, int&) {
                                             p.kind = Kind::NewFormat;
                                             p.trailer = Trailer::None;
                                           },
                                           {},
                                           [](const SimDevice& d, const RecordingListener&, const std::string&) {
                                             // One login, no upgrade command and no block: the
                                             // refusal has to come before anything of the package
                                             // is sent.
                                             EXPECT_EQ(loginCount(d), 1u);
                                             EXPECT_TRUE(d.requests("0xA01").empty());
                                             EXPECT_EQ(d.upgradeRecord().blocks, 0);
                                             EXPECT_EQ(d.softwareVersion(), d.config().softwareVersion);
                                           }},
                                 DeviceRow{"newFormatToANewDevice",
                                           kUpgradeSuccess,
                                           [](SimDeviceConfig& c, SimUpgrade&) { c.activated = false; },
                                           [](PackageRecipe& p, int&, int&) {
                                             p.kind = Kind::NewFormat;
                                             p.trailer = Trailer::None;
                                           },
                                           {},
                                           [](const SimDevice& d, const RecordingListener&, const std::string&) {
                                             // A device that is not activated gets a login as
                                             // well, so the new format has no path around it.
                                             EXPECT_EQ(loginCount(d), 1u);
                                           }},
                                 // Recorders take the whole file in packets of their own.
                                 DeviceRow{"goodRecorder",
                                           kUpgradeSuccess,
                                           [](SimDeviceConfig& c, SimUpgrade&) { c.dvr = true; },
                                           {},
                                           {},
                                           [](const SimDevice& d, const RecordingListener&, const std::string& p) {
                                             // The digest covers the file with its trailer, where
                                             // a camera gets only the part before it. The recorder
                                             // also has its own command, 0xA05.
                                             EXPECT_EQ(d.upgradeRecord().md5, md5Upper(p));
                                             EXPECT_EQ(d.requests("0xA05").size(), 1u);
                                             EXPECT_EQ(d.softwareVersion(), "5.2.0.2");
                                           }},
                                 DeviceRow{"recorderRefusesBlock10",
                                           kUpgradeFailed,
                                           [](SimDeviceConfig& c, SimUpgrade& u) {
                                             c.dvr = true;
                                             // Sets no error code, and the row expects the general
                                             // failure status rather than a number that depends on
                                             // the code.
                                             u.errorAtBlock = 10;
                                           },
                                           {},
                                           {},
                                           [](const SimDevice& d, const RecordingListener& l, const std::string&) {
                                             // Nine packets were confirmed before the tenth was
                                             // refused. As with cameras, a device that has taken
                                             // some is not tried again.
                                             EXPECT_EQ(l.maxProgress(d.mac()), 9);
                                             EXPECT_EQ(d.upgradeRecord().sessions, 1);
                                           }},
                                 DeviceRow{"recorderWrongPassword", kUpgradeWrongCredentials,
                                           [](SimDeviceConfig& c, SimUpgrade&) {
                                             c.dvr = true;
                                             c.password = "Another-Pass-2";
                                           }},
                                 DeviceRow{"recorderNeverRestarts", kUpgradeTimeout,
                                           [](SimDeviceConfig& c, SimUpgrade& u) {
                                             // A recorder, too, is only done once it has
                                             // restarted: a complete transfer without a restart
                                             // ends in a timeout.
                                             c.dvr = true;
                                             u.reboot = false;
                                           }},
                                 // Addresses.
                                 DeviceRow{"unreachable",
                                           kUpgradeFailed,
                                           {},
                                           {},
                                           [](zyr::DeviceInfo& r, UpgradeSettings&) { r.ip = kDeadAddress; },
                                           [](const SimDevice& d, const RecordingListener& l, const std::string&) {
                                             EXPECT_EQ(l.count("attempt", d.mac()), 2u);  // tryMaxCountSingle
                                           }},
                                 DeviceRow{"secondAddressUnset",
                                           kUpgradeSuccess,
                                           {},
                                           {},
                                           [](zyr::DeviceInfo& r, UpgradeSettings&) { r.ip2 = "0.0.0.0"; }},
                                 DeviceRow{"secondAddressFirst",
                                           kUpgradeSuccess,
                                           {},
                                           {},
                                           [](zyr::DeviceInfo& r, UpgradeSettings&) {
                                             // Only the second address leads to the device, so a
                                             // success means that it was used.
                                             // TriesEachAddressUpToItsLimit checks that it comes
                                             // before the first.
                                             r.ip2 = r.ip;
                                             r.ip = kDeadAddress;
                                           }},
                                 DeviceRow{"testAddressSetting",
                                           kUpgradeSuccess,
                                           {},
                                           {},
                                           [](zyr::DeviceInfo& r, UpgradeSettings& s) {
                                             // The working address has to be saved before the next
                                             // two lines overwrite it. Both addresses in the
                                             // record are then dead, so only the setting can reach
                                             // the device.
                                             s.testDeviceIp = r.ip;
                                             r.ip = kDeadAddress;
                                             r.ip2 = kDeadAddress;
                                           }},
                                 DeviceRow{"noAddress",
                                           kUpgradeFailed,
                                           {},
                                           {},
                                           [](zyr::DeviceInfo& r, UpgradeSettings&) {
                                             r.ip.clear();
                                             r.ip2 = "0.0.0.0";
                                           },
                                           [](const SimDevice& d, const RecordingListener& l, const std::string&) {
                                             EXPECT_EQ(l.count("attempt", d.mac()), 0u);
                                           }}),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(UpgradeTaskLogTest, NoPasswordReachesTheLog) {
  framedtest::useQuickSettings();
  DeviceSimulator sim;
  const auto device = sim.addDevice(simtest::deviceConfig(0));
  ASSERT_TRUE(device);
  SimUpgrade u;
  u.rebootDownMs = 300;
  device->setUpgrade(u);
  // Created before the task, so that the log of the whole run, login included, is captured.
  simtest::LogCapture log;
  RecordingListener listener;
  // The right password is used, so the login goes through and the secret has really passed through
  // the code that writes the log.
  UpgradeTask task(&listener, "admin", device->password(), recordOf(*device), 0, 0);
  task.setPackage(sharedPackage({})).setSettings(quickSettings());
  PresenceFeed feed(sim, task);
  task.run();
  EXPECT_EQ(task.status(), kUpgradeSuccess);
  const std::string text = log.text();
  // These three searches show that the log was captured at all. With an empty log the search for
  // the password would prove nothing. 0x05020001 is version 5.2.0.1.
  EXPECT_NE(text.find("login succeed, softwareVersion: 0x05020001"), std::string::npos);
  EXPECT_NE(text.find("100 times send data succeed"), std::string::npos);
  EXPECT_NE(text.find("numberOfBlock: 100"), std::string::npos);
  EXPECT_EQ(text.find(device->password()), std::string::npos);
}

// ---- the run's decisions, with scripted tries ----

// A task whose tries return what the test says instead of talking to a device.
class ScriptedTask : public UpgradeTask {
 public:
  // What one try returns and the progress it reports. The percent decides about repeating:
  // {kUpgradeFailed} took no block and may be tried again, while {kUpgradeFailed, 40} may not.
  struct Try {
    int status;
    int percent = 0;
  };
  // The arguments of one try, kept so that a test can check which address and which kind of login
  // the run chose.
  struct Call {
    std::string address;
    bool upgradeLogin;
  };
  // The name and password are placeholders for the base class, since upgrade() below never logs
  // in.
  ScriptedTask(UpgradeListener* listener, zyr::DeviceInfoPtr device, int type = 0)
      : UpgradeTask(listener, "admin", "pw", std::move(device), type, 0) {}

  std::vector<Try> script;  // the last one repeats
  // Runs on the thread that is inside run(), after the try was recorded and before its status is
  // returned. A record set here is therefore in place when the run decides about the next try.
  std::function<void(ScriptedTask&, int call)> afterCall;

  // Returns a copy made under the lock, because some tests ask for the calls from another thread
  // while the run is still adding to them.
  std::vector<Call> calls() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return calls_;
  }
  std::size_t callCount() const { return calls().size(); }

 protected:
  // Stands in for one complete try. The loop, the limits, the waits and the choice of address and
  // login in run() remain those of UpgradeTask.
  int upgrade(const zyr::DeviceInfo&, const std::string& address, bool upgradeLogin, int& lastPercent) override {
    int n;
    {
      // The lock covers only the recording. It has to be free again before afterCall, because a
      // hook that asked for calls() would otherwise lock the same mutex twice.
      std::lock_guard<std::mutex> lock(mutex_);
      calls_.push_back({address, upgradeLogin});
      n = static_cast<int>(calls_.size());
    }
    // Call 1 takes entry 0, and with a single entry call 5 takes entry 0 again. The script must
    // have at least one entry, because a size of 0 would wrap to a huge index.
    const Try t = script[std::min<std::size_t>(static_cast<std::size_t>(n), script.size()) - 1];
    lastPercent = t.percent;
    if (afterCall) afterCall(*this, n);
    return t.status;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<Call> calls_;
};

// Each record gets the same MAC, so one made later with another second address or build stands for
// the same device and can replace the first through setDeviceInfo.
zyr::DeviceInfoPtr scriptedDevice(const std::string& ip2 = {}) {
  auto d = std::make_shared<zyr::DeviceInfo>("00:16:5E:00:20:01");
  d->ip = kDeadAddress;
  d->ip2 = ip2;
  d->dataPort = 1;
  d->softwareVer = "5.2.0.1";
  // The starting build. The restart test brings the device back with build 8 and the same version
  // text.
  d->build = 7;
  return d;
}

// tryMaxCountSingle limits the tries on one address and tryMaxCount those of the whole run, and
// the first limit reached ends it. The three blocks let the single limit, a change of address and
// the total limit decide in turn.
TEST(UpgradeRunTest, TriesEachAddressUpToItsLimit) {
  testsupport::HangGuard guard("tries");
  RecordingListener listener;
  UpgradeSettings s = quickSettings();
  s.tryMaxCount = 30;
  s.tryMaxCountSingle = 5;
  {
    ScriptedTask task(&listener, scriptedDevice());
    task.setSettings(s);
    task.script = {{kUpgradeFailed}};
    task.run();
    EXPECT_EQ(task.callCount(), 5u);
    EXPECT_EQ(task.status(), kUpgradeFailed);
  }
  {
    // A new address starts its own count; the limit in all still holds.
    ScriptedTask task(&listener, scriptedDevice("127.0.0.250"));
    // High enough not to interfere: 2 tries on the first address and 5 on the second make 7, one
    // below the limit.
    s.tryMaxCount = 8;
    task.setSettings(s);
    task.script = {{kUpgradeFailed}};
    task.afterCall = [](ScriptedTask& t, int call) {
      // Changes the address in the middle of the run. The third try has to use the new one, so the
      // run must read the record again before each try.
      if (call == 2) t.setDeviceInfo(scriptedDevice("127.0.0.251"));
    };
    task.run();
    const auto calls = task.calls();
    ASSERT_EQ(calls.size(), 7u);  // 2 on the first address, 5 on the second
    EXPECT_EQ(calls[1].address, "127.0.0.250");
    EXPECT_EQ(calls[2].address, "127.0.0.251");
  }
  {
    ScriptedTask task(&listener, scriptedDevice("127.0.0.250"));
    // Now the total decides: 2 tries on the first address and 2 on the second reach 4, although
    // the second address alone would allow 5.
    s.tryMaxCount = 4;
    task.setSettings(s);
    task.script = {{kUpgradeFailed}};
    task.afterCall = [](ScriptedTask& t, int call) {
      if (call == 2) t.setDeviceInfo(scriptedDevice("127.0.0.251"));
    };
    task.run();
    EXPECT_EQ(task.callCount(), 4u);
  }
}

// Each row repeats a single result and counts the tries. Errors that a repetition cannot cure stop
// the run at once.
TEST(UpgradeRunTest, StopsOnPackageAndVersionErrorsAndOnceTheDeviceTookBlocks) {
  testsupport::HangGuard guard("stops");
  struct Row {
    ScriptedTask::Try first;
    std::size_t calls;
    int status;
  };
  // A failure at 40 percent or a timeout at 1 percent means that the device took blocks, so one
  // call is all there is. kUpgradeLoginRefused comes with 0 percent and is repeated up to the
  // limit of 2 in the quick settings.
  for (const Row& row :
       {Row{{kUpgradeInvalidPackage}, 1, kUpgradeInvalidPackage},
        Row{{kUpgradeUnsupportedDevice}, 1, kUpgradeUnsupportedDevice},
        Row{{kUpgradeWrongCredentials}, 1, kUpgradeWrongCredentials}, Row{{kUpgradeFailed, 40}, 1, kUpgradeFailed},
        Row{{kUpgradeTimeout, 1}, 1, kUpgradeTimeout}, Row{{kUpgradeLoginRefused}, 2, kUpgradeLoginRefused}}) {
    RecordingListener listener;
    ScriptedTask task(&listener, scriptedDevice());
    task.setSettings(quickSettings());
    task.script = {row.first};
    task.run();
    EXPECT_EQ(task.callCount(), row.calls) << row.first.status;
    EXPECT_EQ(task.status(), row.status);
  }
}

// The kind of login is carried from one try to the next and changes only when the device asks for
// the other kind.
TEST(UpgradeRunTest, LoginModeFollowsTheDevicesRefusals) {
  RecordingListener listener;
  ScriptedTask task(&listener, scriptedDevice());
  UpgradeSettings s = quickSettings();
  // Leaves room for all five scripted tries on the one address.
  s.tryMaxCountSingle = 5;
  task.setSettings(s);
  // Traced through: try 1 is normal and is told to use the upgrade login, try 2 does so and is
  // sent back, try 3 is normal and fails, try 4 is therefore still normal and is told to change,
  // and try 5 uses the upgrade login. The invalid package then ends the run.
  task.script = {{kUpgradeNeedsUpgradeModeLogin},
                 {kUpgradeNeedsNormalLogin},
                 {kUpgradeFailed},
                 {kUpgradeNeedsUpgradeModeLogin},
                 {kUpgradeInvalidPackage}};
  task.run();
  const auto calls = task.calls();
  ASSERT_EQ(calls.size(), 5u);
  EXPECT_FALSE(calls[0].upgradeLogin);
  EXPECT_TRUE(calls[1].upgradeLogin);
  EXPECT_FALSE(calls[2].upgradeLogin);
  // The plain failure of the third try says nothing about the login, so the kind stays as it was.
  EXPECT_FALSE(calls[3].upgradeLogin);
  EXPECT_TRUE(calls[4].upgradeLogin);
}

// When a device has to switch to upgrade mode first, the run waits until it is seen again and then
// logs in for that mode. If it is not seen in time, there is no second try.
TEST(UpgradeRunTest, WaitsForUpgradeModeThenLogsInForIt) {
  testsupport::HangGuard guard("upgrade mode");
  RecordingListener listener;
  ScriptedTask task(&listener, scriptedDevice());
  UpgradeSettings s = quickSettings();
  // Much longer than the test should need, so that the notice and not the limit ends the wait.
  s.upgradeModeMs = 60000;
  task.setSettings(s);
  task.script = {{kUpgradeNeedsUpgradeMode}, {kUpgradeInvalidPackage}};
  // The run blocks the test thread, so the notice has to come from a second one. It waits for the
  // status first, so that the notice falls into the wait under test.
  std::thread search([&] {
    // The search sees the device again once it switched modes.
    if (testsupport::waitFor([&] { return task.status() == kUpgradeWaitingForDevice; }, 10s)) task.notifyDeviceOnline();
  });
  task.run();
  // Joined before anything is checked, as the thread refers to the task and other locals of this
  // test.
  search.join();
  const auto calls = task.calls();
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_TRUE(calls[1].upgradeLogin);
  EXPECT_EQ(task.status(), kUpgradeInvalidPackage);

  // The same refusal with nobody to announce the device: the wait runs out after 200 ms, with a
  // single call and the status of a device that did not return.
  ScriptedTask lonely(&listener, scriptedDevice());
  s.upgradeModeMs = 200;
  lonely.setSettings(s);
  lonely.script = {{kUpgradeNeedsUpgradeMode}};
  lonely.run();
  EXPECT_EQ(lonely.callCount(), 1u);
  EXPECT_EQ(lonely.status(), kUpgradeRebootTimeout);
}

// Once the transfer has reached 100 percent, the final status depends on how the device comes back
// and no longer on the result of the transfer alone.
TEST(UpgradeRunTest, AfterTheTransferTheRestartDecides) {
  testsupport::HangGuard guard("restart");
  struct Row {
    const char* name;
    int type;
    ScriptedTask::Try transfer;
    bool changeRecord;  // the device comes back with another build
    bool announce;      // the search sees it again
    int status;
  };
  // A software upgrade needs a changed record: being seen again with the old build is a timeout,
  // and not being seen at all is a reboot timeout. For type 1 the return is enough. The last two
  // rows end the transfer with a failure at 100 percent and still succeed, because the return of
  // the device outweighs it.
  for (const Row& row : {Row{"softwareNewBuild", 0, {kUpgradeSuccess, 100}, true, false, kUpgradeSuccess},
                         Row{"softwareSameBuild", 0, {kUpgradeSuccess, 100}, false, true, kUpgradeTimeout},
                         Row{"softwareNotBack", 0, {kUpgradeSuccess, 100}, false, false, kUpgradeRebootTimeout},
                         Row{"kernelBack", 1, {kUpgradeSuccess, 100}, false, true, kUpgradeSuccess},
                         Row{"kernelBackAfterAFailedEnd", 1, {kUpgradeFailed, 100}, false, true, kUpgradeSuccess},
                         Row{"softwareBackAfterAFailedEnd", 0, {kUpgradeFailed, 100}, true, false, kUpgradeSuccess}}) {
    RecordingListener listener;
    ScriptedTask task(&listener, scriptedDevice(), row.type);
    UpgradeSettings s = quickSettings();
    // Rows in which the device returns get 20 seconds, so that the limit cannot decide them. The
    // row without a return has to run into the limit, so it gets only 300 ms.
    s.rebootMs = row.changeRecord || row.announce ? 20000 : 300;
    task.setSettings(s);
    task.script = {row.transfer};
    std::thread search([&] {
      if (!testsupport::waitFor([&] { return task.status() == kUpgradeWaitingForDevice; }, 10s)) return;
      // Lets the run stay in the wait for a moment before the news arrives.
      std::this_thread::sleep_for(50ms);
      if (row.changeRecord) {
        auto back = scriptedDevice();
        // Only the build differs, 8 instead of 7, while the version text stays 5.2.0.1. The build
        // alone has to count as a new version.
        back->build = 8;
        task.setDeviceInfo(back);
      }
      // The rows with a changed record do not get here: for them the new record has to end the
      // wait without an announcement.
      if (row.announce) task.notifyDeviceOnline();
    });
    task.run();
    search.join();
    EXPECT_EQ(task.status(), row.status) << row.name;
  }
}

// Every wait of the run ends soon after a cancel, whatever its own limit.
TEST(UpgradeRunTest, CancelEndsEveryWait) {
  // One wait of the run: the script that leads into it, the sign that it has been reached and the
  // limit that is stretched so that it cannot end by itself.
  struct Row {
    const char* name;
    std::vector<ScriptedTask::Try> script;
    std::function<bool(const ScriptedTask&)> waiting;  // true once the task is in the wait
    std::function<void(UpgradeSettings&)> limits;
  };
  // Each row raises the limits of its own wait to 600000 ms, ten minutes, and leaves the others
  // quick. Under the guard of 10 seconds only the cancel can then end the run in time.
  const std::vector<Row> rows = {
      {"retryPause",
       {{kUpgradeFailed}},
       [](const ScriptedTask& t) { return t.callCount() == 1; },
       [](UpgradeSettings& s) { s.retryPauseMs = 600000; }},
      {"upgradeMode",
       {{kUpgradeNeedsUpgradeMode}},
       [](const ScriptedTask& t) { return t.status() == kUpgradeWaitingForDevice; },
       [](UpgradeSettings& s) { s.upgradeModeMs = 600000; }},
      {"upgradeModeSettle",
       {{kUpgradeNeedsUpgradeMode}},
       [](const ScriptedTask& t) { return t.status() == kUpgradeWaitingForDevice; },
       [](UpgradeSettings& s) { s.upgradeModeSettleMs = 600000; }},
      {"deviceOffline",
       {{kUpgradeSuccess, 100}},
       [](const ScriptedTask& t) { return t.callCount() == 1; },
       [](UpgradeSettings& s) {
         s.offlineMs = 600000;
         // Both offline limits are raised, as either of them running out could end this wait
         // before the cancel.
         s.offlineAfterMs = 600000;
       }},
      {"reboot",
       {{kUpgradeSuccess, 100}},
       [](const ScriptedTask& t) { return t.status() == kUpgradeWaitingForDevice; },
       [](UpgradeSettings& s) { s.rebootMs = 600000; }},
  };
  for (const Row& row : rows) {
    testsupport::HangGuard guard(row.name, 10s);
    RecordingListener listener;
    ScriptedTask task(&listener, scriptedDevice());
    UpgradeSettings s = quickSettings();
    row.limits(s);
    task.setSettings(s);
    task.script = row.script;
    // Written by the worker and read by the test thread while both run, hence atomic.
    std::atomic<bool> done{false};
    std::thread worker([&] {
      task.run();
      done = true;
    });
    // The settle time starts only after the device was seen in upgrade mode, so this row first has
    // to end the wait before it with a notice.
    if (row.name == std::string("upgradeModeSettle")) {
      ASSERT_TRUE(testsupport::waitFor([&] { return row.waiting(task); }, 10s));
      task.notifyDeviceOnline();
    }
    ASSERT_TRUE(testsupport::waitFor([&] { return row.waiting(task); }, 10s)) << row.name;
    std::this_thread::sleep_for(100ms);
    // Still running after 100 ms, so the run really is in its wait. Without this check a run that
    // had ended by itself would pass as cancelled.
    EXPECT_FALSE(done.load()) << row.name;
    task.cancel();
    EXPECT_TRUE(testsupport::waitFor([&] { return done.load(); }, 5s)) << row.name;
    // The worker uses the task and the listener, which are destroyed at the end of each round, so
    // it has to be joined first.
    worker.join();
    // A cancelled run must not count as a success, even in the rows whose transfer had reached 100
    // percent.
    EXPECT_NE(task.status(), kUpgradeSuccess) << row.name;
    // A cancel also reports the end exactly once, so a listener that waits for it is neither left
    // waiting nor told twice.
    EXPECT_EQ(listener.count("finished"), 1u) << row.name;
  }
}

}  // namespace
