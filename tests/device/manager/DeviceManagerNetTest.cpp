// The device manager's route for link-local devices and its own start and stop of the search,
// inside a private network namespace with a made-up adapter: the host's routes and interfaces are
// never touched.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QTemporaryDir>

#include "HangGuard.h"
#include "SearchTestSupport.h"
#include "SimTestSupport.h"
#include "device/manager/DeviceManager.h"
#include "device/manager/LinkLocalRoute.h"
#include "platform/search/DrelixSearch.h"

namespace {

using simtest::LogCapture;

// The tests look for this name in the route listing and in the manager's command, so SetUp, the
// checks and TearDown have to share the one constant.
constexpr const char* kAdapter = "mvrt0";
// An address from the block reserved for documentation, so it belongs to no real network.
constexpr const char* kAdapterAddress = "192.0.2.33";

// True only when the tool ends with 0. Callers that drop the result, such as linkLocalRoutes and
// TearDown, accept a failure silently.
bool ip(const std::vector<std::string>& args, std::string* output = nullptr) {
  std::vector<std::string> argv = {"ip"};
  argv.insert(argv.end(), args.begin(), args.end());
  return testsupport::runProgram(argv, output) == 0;
}

// The text is empty when no route for the link-local block exists; the refusal test compares
// against exactly that.
std::string linkLocalRoutes() {
  std::string out;
  ip({"-4", "route", "show", "169.254.0.0/16"}, &out);
  return out;
}

TEST(LinkLocalRouteCommandTest, OnlyAValidAdapterNameAndUnicastAddressMakeACommand) {
  const auto command = linkLocalRouteCommand("eth0", "192.168.1.20");
  ASSERT_FALSE(command.empty()) << "no ip tool installed";
  // The path has to be absolute, because runCommand gives -1 for a bare tool name, as the next
  // test shows.
  EXPECT_EQ(command[0].front(), '/');
  // The first element is skipped since the tool's place differs between hosts; the rest must match
  // word for word.
  EXPECT_EQ(std::vector<std::string>(command.begin() + 1, command.end()),
            (std::vector<std::string>{"-4", "route", "add", "169.254.0.0/16", "dev", "eth0", "src", "192.168.1.20"}));
  EXPECT_FALSE(linkLocalRouteCommand("enp0s31f6.100", "10.0.0.1").empty());
  // The last plain-looking name, interfacename16x, has 16 characters, one more than Linux allows
  // for an interface. The others could be read as an option, a path or shell text.
  for (const char* name : {"", "-h", "eth0 x", "eth0;reboot", "a/b", "..", ".", "interfacename16x", "eth0\n", "$(x)"})
    EXPECT_TRUE(linkLocalRouteCommand(name, "10.0.0.1").empty()) << name;
  for (const char* address : {"", "10.0.0", "0.0.0.0", "255.255.255.255", "224.0.0.1", "10.0.0.1 dev lo", " 10.0.0.1",
                              "10.0.0.1;reboot", "::1", "host"})
    EXPECT_TRUE(linkLocalRouteCommand("eth0", address).empty()) << address;
}

TEST(LinkLocalRouteCommandTest, RunsFromAnArgumentListWithoutAShell) {
  // A shell would split at the semicolon and expand the $(x). Here both come back unchanged, and
  // "c d" stays one argument.
  const CommandResult echoed = runCommand({"/bin/echo", "a;b", "$(x)", "c d"}, 2000);
  EXPECT_EQ(echoed.exitCode, 0);
  EXPECT_EQ(echoed.output, "a;b $(x) c d\n");
  EXPECT_EQ(runCommand({"/bin/sh", "-c", "exit 3"}, 2000).exitCode, 3);
  EXPECT_EQ(runCommand({"echo", "relative"}, 2000).exitCode, -1);
  EXPECT_EQ(runCommand({"/nonexistent/tool"}, 2000).exitCode, -1);
  // The sleep would take 10 s but the limit is 200 ms. Running out of time gives -1, the same code
  // as a tool that cannot be started.
  const CommandResult slow = runCommand({"/bin/sleep", "10"}, 200);
  EXPECT_EQ(slow.exitCode, -1);
}

class DeviceManagerNetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const std::string why = testsupport::privateNetworkProblem(); !why.empty()) GTEST_SKIP() << why;
    if (geteuid() != 0) GTEST_SKIP() << "needs root inside the namespace to add routes";
    std::string why;
    // Where the kernel offers no dummy interface, a bridge without ports serves the tests just as
    // well.
    if (!ip({"link", "add", kAdapter, "type", "dummy"}, &why)) {
      ASSERT_TRUE(ip({"link", "add", kAdapter, "type", "bridge"}, &why)) << why;
    }
    // Set as soon as the adapter exists: googletest runs TearDown even after a failed assertion in
    // SetUp, so a half-configured adapter is removed too.
    made_ = true;
    ASSERT_TRUE(ip({"link", "set", "dev", kAdapter, "address", "02:00:5e:20:00:01"}, &why)) << why;
    ASSERT_TRUE(ip({"addr", "add", std::string(kAdapterAddress) + "/24", "dev", kAdapter}, &why)) << why;
    // The adapter must be up before a test starts, as the kernel refuses a route through an
    // interface that is down.
    ASSERT_TRUE(ip({"link", "set", "dev", kAdapter, "up"}, &why)) << why;
  }
  // The namespace holds only loopback again for the next test; the route goes with the adapter.
  void TearDown() override {
    if (made_) ip({"link", "del", kAdapter});
  }

  bool made_ = false;

  zyr::DeviceManager manager_;
};

TEST_F(DeviceManagerNetTest, AddsTheRouteOnTheFirstAdapterAndAnExistingOneIsNoFault) {
  LogCapture log;
  EXPECT_TRUE(manager_.addLinkLocalRoute()) << log.text();
  const std::string routes = linkLocalRoutes();
  EXPECT_NE(routes.find(std::string("dev ") + kAdapter), std::string::npos) << routes;
  EXPECT_NE(routes.find(std::string("src ") + kAdapterAddress), std::string::npos) << routes;
  // The second call finds the first one's route, reports success and logs that it was already
  // there.
  EXPECT_TRUE(manager_.addLinkLocalRoute());
  EXPECT_NE(log.text().find("already there"), std::string::npos) << log.text();
}

TEST_F(DeviceManagerNetTest, WithoutTheRightToChangeRoutesItLogsTheRefusalAndGoesOn) {
  // The manager's own command, run as an unprivileged user.
  std::vector<std::string> seen;
  manager_.setCommandRunner([&seen](const std::vector<std::string>& argv) {
    seen = argv;
    // The route command is appended behind these arguments, so the real tool runs and the kernel
    // itself refuses the change.
    std::vector<std::string> asNobody = {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", "--"};
    asNobody.insert(asNobody.end(), argv.begin(), argv.end());
    return runCommand(asNobody, kRouteCommandTimeoutMs);
  });
  LogCapture log;
  EXPECT_FALSE(manager_.addLinkLocalRoute());
  EXPECT_NE(log.text().find("no right to change routes; going on"), std::string::npos) << log.text();
  EXPECT_EQ(linkLocalRoutes(), "");
  // The indexes below need all nine: tool, -4, route, add, the block, dev, adapter, src, address.
  // That puts the adapter at 6 and its address at 8.
  ASSERT_EQ(seen.size(), 9u);
  EXPECT_EQ(seen[6], kAdapter);
  EXPECT_EQ(seen[8], kAdapterAddress);

  // Any other failure of the tool is logged with what it said.
  manager_.setCommandRunner([](const std::vector<std::string>&) { return CommandResult{-1, "tool timed out"}; });
  EXPECT_FALSE(manager_.addLinkLocalRoute());
  EXPECT_NE(log.text().find("(exit -1): tool timed out"), std::string::npos) << log.text();
}

TEST_F(DeviceManagerNetTest, NoAdapterAddressMeansNoRouteAndNoCommand) {
  std::string why;
  ASSERT_TRUE(ip({"addr", "flush", "dev", kAdapter}, &why)) << why;
  // Counts the runner's calls, which tells "no command was run" apart from "a command was run and
  // failed".
  int runs = 0;
  manager_.setCommandRunner([&runs](const std::vector<std::string>&) {
    ++runs;
    return CommandResult{0, ""};
  });
  EXPECT_FALSE(manager_.addLinkLocalRoute());
  EXPECT_EQ(runs, 0);
  ASSERT_TRUE(ip({"addr", "add", std::string(kAdapterAddress) + "/24", "dev", kAdapter}, &why)) << why;
}

TEST_F(DeviceManagerNetTest, StartRunsTheRouteWorkerAndSearchAndStopUndoesThemHowEverOftenCalled) {
  testsupport::HangGuard guard("device manager start and stop", std::chrono::seconds(60));
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const SimDiscoveryConfig discovery = testsupport::testDiscovery();
  testsupport::useSearchProfile(dir, discovery);
  DeviceSimulator simulator;
  const auto devices = testsupport::addSimDevices(simulator, 2);
  ASSERT_EQ(devices.size(), 2u);
  std::string error;
  ASSERT_TRUE(simulator.startDiscovery(discovery, &error)) << error;

  manager_.stop();  // before any start: harmless
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    // Without this the second round's device count could be met by the devices found in the first
    // round.
    manager_.clearDevices();
    manager_.start();
    manager_.start();  // a running manager stays as it is
    EXPECT_TRUE(manager_.isRunning());
    EXPECT_NE(manager_.workerThreadId(), std::thread::id());
    EXPECT_NE(linkLocalRoutes().find(kAdapter), std::string::npos);
    // The manager's own search feed fills its list.
    EXPECT_TRUE(
        testsupport::waitFor([&] { return manager_.deviceCount() == devices.size(); }, std::chrono::seconds(15)));
    EXPECT_TRUE(manager_.findDevice(devices[0]->mac()));
    manager_.stop();
    manager_.stop();
    EXPECT_FALSE(manager_.isRunning());
    EXPECT_EQ(manager_.workerThreadId(), std::thread::id());
    EXPECT_EQ(DRELIX_SEARCH_Manual(), kDrelixNotInitialised) << "the search the manager started is stopped";
    // The route is deleted by hand so that the second round's check cannot be met by the first
    // round's route.
    ip({"-4", "route", "del", "169.254.0.0/16"});
  }
  simulator.stop();
}

TEST_F(DeviceManagerNetTest, ASearchStartedByAnotherOwnerIsLeftRunning) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  testsupport::useSearchProfile(dir, testsupport::testDiscovery());
  // The search is started before the manager, so the manager finds it taken, and its stop must not
  // end what it did not start.
  ASSERT_EQ(DRELIX_SEARCH_Initial([](const char*, int, const char*, void*) {}, nullptr, 0), kDrelixOk);
  LogCapture log;
  manager_.start();
  manager_.stop();
  EXPECT_NE(log.text().find("search library not started by the device manager"), std::string::npos) << log.text();
  EXPECT_EQ(DRELIX_SEARCH_Manual(), kDrelixOk) << "the other owner's search still runs";
  EXPECT_EQ(DRELIX_SEARCH_Quit(), kDrelixOk);
}

}  // namespace
