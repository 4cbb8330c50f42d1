// The local adapter MAC that the login carries, matched to the connection's own address. Runs in
// a network namespace of its own with a made-up adapter; the host's interfaces are never touched.
#include <gtest/gtest.h>
#include <sched.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "FramedTestSupport.h"
#include "SimTestSupport.h"

namespace {

bool ip(const std::vector<std::string>& args, std::string* output = nullptr) {
  std::vector<std::string> argv = {"ip"};
  argv.insert(argv.end(), args.begin(), args.end());
  return testsupport::runProgram(argv, output) == 0;
}

TEST(FramedAdapterTest, TheLoginCarriesTheMacOfTheAdapterThatHoldsTheConnection) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to make a network namespace";
  if (unshare(CLONE_NEWNET) != 0) GTEST_SKIP() << "cannot make a network namespace here: " << std::strerror(errno);
  framedtest::useQuickSettings();
  std::string why;
  ASSERT_TRUE(ip({"link", "set", "lo", "up"}, &why)) << why;
  for (const auto& [name, mac, address] : {std::tuple{"mvfa0", "02:00:5e:10:00:0a", "192.0.2.10/24"},
                                           std::tuple{"mvfa1", "02:00:5e:10:00:0b", "198.51.100.7/24"}}) {
    if (!ip({"link", "add", name, "type", "dummy"}, &why)) {
      ASSERT_TRUE(ip({"link", "add", name, "type", "bridge"}, &why)) << why;
    }
    ASSERT_TRUE(ip({"link", "set", "dev", name, "address", mac}, &why)) << why;
    ASSERT_TRUE(ip({"link", "set", "dev", name, "up"}, &why)) << why;
    ASSERT_TRUE(ip({"addr", "add", address, "dev", name}, &why)) << why;
  }

  DeviceSimulator sim;
  SimDeviceConfig config = simtest::deviceConfig(0);
  config.address = "198.51.100.7";
  std::string error;
  const auto device = sim.addDevice(config, &error);
  ASSERT_TRUE(device) << error;
  int code = -1;
  auto net = CNetDVSDevice::CreateServerObject(device->mac(), device->address(), device->dataPort(), nullptr, nullptr,
                                               &code, 3000);
  ASSERT_TRUE(net) << code;
  // The connection's local address is the second adapter's, so its MAC goes with the login.
  EXPECT_EQ(net->LocalMac(), (CNetDVSDevice::MacBytes{0x02, 0x00, 0x5e, 0x10, 0x00, 0x0b}));
  ASSERT_EQ(net->Login("admin", device->password(), nullptr, false), kNetOk);
  const auto logins = device->requests("Login");
  ASSERT_EQ(logins.size(), 1u);
  EXPECT_EQ(logins[0].body.substr(104, 6), std::string("\x02\x00\x5e\x10\x00\x0b", 6));
}

}  // namespace
