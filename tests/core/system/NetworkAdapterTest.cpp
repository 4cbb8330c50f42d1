#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "core/system/CIPHelper.h"
#include "core/system/NetworkAdapter.h"

namespace {

using Mac = std::array<std::uint8_t, zyr::kMacSize>;

std::uint32_t ipv4(const char* text) {
  in_addr in{};
  inet_pton(AF_INET, text, &in);
  return in.s_addr;
}

bool ip(const std::vector<std::string>& args, std::string* output = nullptr) {
  std::vector<std::string> argv = {"ip"};
  argv.insert(argv.end(), args.begin(), args.end());
  return testsupport::runProgram(argv, output) == 0;
}

// Each test runs in a network namespace of its own, which holds nothing but a loopback device
// until the test adds interfaces; the host's interfaces are never touched.
class NetworkAdapterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to make a network namespace";
    if (unshare(CLONE_NEWNET) != 0) GTEST_SKIP() << "cannot make a network namespace here: " << std::strerror(errno);
  }

  // A dummy interface where the kernel has the driver, otherwise a bridge without ports; both have
  // a hardware address and no carrier.
  void addEthernet(const std::string& name, const char* mac) {
    std::string why;
    if (!ip({"link", "add", name, "type", "dummy"}, &why)) {
      std::cout << "no dummy interfaces (" << why.substr(0, why.find('\n')) << "), using a bridge\n";
      ASSERT_TRUE(ip({"link", "add", name, "type", "bridge"}, &why)) << why;
    }
    ASSERT_TRUE(ip({"link", "set", "dev", name, "address", mac}, &why)) << why;
    ASSERT_TRUE(ip({"link", "set", "dev", name, "up"}, &why)) << why;
  }
  void addAddress(const std::string& name, const std::string& cidr) {
    std::string why;
    ASSERT_TRUE(ip({"addr", "add", cidr, "dev", name}, &why)) << why;
  }
};

TEST_F(NetworkAdapterTest, LoopbackAloneGivesNoAdapter) {
  ASSERT_TRUE(ip({"link", "set", "lo", "up"}));
  std::vector<zyr::AdapterInfo> adapters;
  ASSERT_TRUE(zyr::listAdapters(adapters));
  EXPECT_TRUE(adapters.empty());
  EXPECT_EQ(zyr::forEachAdapter([](const zyr::AdapterInfo&) { return true; }), 0);
  Mac mac = {7, 7, 7, 7, 7, 7};
  EXPECT_FALSE(zyr::firstAdapterMac(mac));
  EXPECT_EQ(mac, (Mac{7, 7, 7, 7, 7, 7}));
  CIPHelper helper;
  std::uint32_t addresses[10] = {};
  EXPECT_EQ(helper.adapterAddresses(addresses), 0);
  EXPECT_FALSE(helper.isLocalAddress(ipv4("127.0.0.1")));
}

TEST_F(NetworkAdapterTest, ListsInterfacesWithHardwareAddressesInIndexOrder) {
  ASSERT_TRUE(ip({"link", "set", "lo", "up"}));
  ASSERT_NO_FATAL_FAILURE(addEthernet("mvta0", "02:00:5e:10:00:01"));
  ASSERT_NO_FATAL_FAILURE(addAddress("mvta0", "192.0.2.10/24"));
  ASSERT_NO_FATAL_FAILURE(addAddress("mvta0", "192.0.2.11/24"));
  ASSERT_NO_FATAL_FAILURE(addEthernet("mvta1", "02:00:5e:10:00:02"));
  // An interface without a hardware address, where the tunnel device exists.
  const bool haveTun = ip({"tuntap", "add", "dev", "mvtun0", "mode", "tun"});
  if (haveTun) {
    ASSERT_NO_FATAL_FAILURE(addAddress("mvtun0", "198.51.100.1/24"));
  }

  std::vector<zyr::AdapterInfo> adapters;
  ASSERT_TRUE(zyr::listAdapters(adapters));
  ASSERT_EQ(adapters.size(), 2u);
  EXPECT_EQ(adapters[0].name, "mvta0");
  EXPECT_EQ(adapters[0].description, "mvta0");
  EXPECT_EQ(adapters[0].mac, (Mac{0x02, 0x00, 0x5e, 0x10, 0x00, 0x01}));
  ASSERT_EQ(adapters[0].ipv4.size(), 2u);
  EXPECT_EQ(adapters[0].ipv4[0].address, "192.0.2.10");
  EXPECT_EQ(adapters[0].ipv4[0].mask, "255.255.255.0");
  EXPECT_EQ(adapters[0].ipv4[1].address, "192.0.2.11");
  EXPECT_EQ(adapters[1].name, "mvta1");
  EXPECT_LT(adapters[0].index, adapters[1].index);
  EXPECT_TRUE(adapters[1].ipv4.empty());

  std::vector<std::string> seen;
  EXPECT_EQ(zyr::forEachAdapter([&](const zyr::AdapterInfo& a) {
              seen.push_back(a.name);
              return false;
            }),
            1);
  EXPECT_EQ(seen, std::vector<std::string>{"mvta0"});
  EXPECT_EQ(zyr::forEachAdapter([](const zyr::AdapterInfo&) { return true; }), 2);

  Mac mac{};
  ASSERT_TRUE(zyr::firstAdapterMac(mac));
  EXPECT_EQ(mac, adapters[0].mac);

  CIPHelper helper;
  EXPECT_EQ(helper.startup(), 0);
  std::uint32_t addresses[10] = {};
  ASSERT_EQ(helper.adapterAddresses(addresses), 1);  // the first address of each adapter that has one
  EXPECT_EQ(addresses[0], ipv4("192.0.2.10"));
  std::uint32_t one[1] = {};
  EXPECT_EQ(helper.adapterAddresses(one), 1);
  std::vector<std::uint32_t> list = {ipv4("10.0.0.1")};
  EXPECT_EQ(helper.adapterAddressList(list), 1);
  EXPECT_EQ(list, (std::vector<std::uint32_t>{ipv4("10.0.0.1"), ipv4("192.0.2.10")}));
  EXPECT_TRUE(helper.isLocalAddress(ipv4("192.0.2.11")));
  EXPECT_FALSE(helper.isLocalAddress(ipv4("127.0.0.1")));
  if (haveTun) {
    EXPECT_FALSE(helper.isLocalAddress(ipv4("198.51.100.1")));
  }
  char name[256];
  EXPECT_TRUE(helper.hostName(name, sizeof name));
  EXPECT_FALSE(helper.hostName(name, 1));
  helper.cleanup();
}

}  // namespace
