#include <gtest/gtest.h>

#include <type_traits>

#include "device/manager/DeviceManager.h"
#include "platform/search/DrelixSearch.h"

namespace {

zyr::DeviceInfoPtr device(const std::string& mac, const std::string& ip) {
  auto d = std::make_shared<zyr::DeviceInfo>(mac);
  d->ip = ip;
  return d;
}

std::string document(const std::string& ip) {
  return "<multicastSearchResult><tcpIp><ipAddr><item><ip>" + ip +
         "</ip></item></ipAddr></tcpIp></multicastSearchResult>";
}

// Exports and filters read every record as the list held them at one moment; later changes of
// the list leave a snapshot as it was.
TEST(DeviceManagerTest, ASnapshotHoldsEveryRecordReadOnlyAsTheListHadThem) {
  zyr::DeviceManager manager;
  EXPECT_TRUE(manager.snapshot().empty());
  const auto a = device("00:16:5E:0A:0B:01", "10.0.0.1");
  const auto b = device("00:16:5E:0A:0B:02", "10.0.0.2");
  ASSERT_TRUE(manager.addOrUpdateDevice(a));
  ASSERT_TRUE(manager.addOrUpdateDevice(b));
  const zyr::DeviceManager::Snapshot taken = manager.snapshot();
  static_assert(std::is_const_v<zyr::DeviceManager::Snapshot::value_type::element_type>);
  ASSERT_EQ(taken.size(), 2u);
  EXPECT_EQ(taken[0], a);
  EXPECT_EQ(taken[1], b);
  manager.removeDevice(a->mac);
  ASSERT_TRUE(manager.addOrUpdateDevice(device("00:16:5E:0A:0B:02", "10.0.0.9")));
  EXPECT_EQ(taken.size(), 2u);
  EXPECT_EQ(taken[1]->ip, "10.0.0.2");
  EXPECT_EQ(manager.findRecord("00:16:5e:0a:0b:02")->ip, "10.0.0.9");
  EXPECT_FALSE(manager.findRecord("00:16:5E:0A:0B:01"));
}

TEST(DeviceManagerTest, ListMatchesMacsIgnoringCaseAndReplacesOnlyWhatDiffers) {
  zyr::DeviceManager manager;
  EXPECT_FALSE(manager.addOrUpdateDevice(nullptr));
  EXPECT_FALSE(manager.addOrUpdateDevice(device("", "10.0.0.1")));
  const auto first = device("00:16:5E:0A:0B:0C", "10.0.0.1");
  ASSERT_TRUE(manager.addOrUpdateDevice(first));
  // Equal field by field: the listed pointer stays, so its holder still sees the list's entry.
  ASSERT_TRUE(manager.addOrUpdateDevice(device("00:16:5E:0A:0B:0C", "10.0.0.1")));
  EXPECT_EQ(manager.findDevice("00:16:5e:0a:0b:0c"), first);
  // Differs only in the MAC's case and the address: replaces, no second entry.
  const auto second = device("00:16:5e:0a:0b:0c", "10.0.0.2");
  ASSERT_TRUE(manager.addOrUpdateDevice(second));
  EXPECT_EQ(manager.deviceCount(), 1u);
  EXPECT_EQ(manager.findDevice("00:16:5E:0A:0B:0C"), second);
  // The same key as the window's: separators and surrounding white space do not matter either.
  EXPECT_EQ(manager.findDevice("00-16-5e-0a-0b-0c"), second);
  EXPECT_EQ(manager.findDevice(" 00165E0A0B0C "), second);
  EXPECT_EQ(first->ip, "10.0.0.1") << "a replaced record is never changed";
  EXPECT_FALSE(manager.findDevice(""));
  EXPECT_FALSE(manager.getDevice(nullptr));
  manager.removeDevice("00:16:5E:0A:0B:0C");
  EXPECT_EQ(manager.deviceCount(), 0u);

  zyr::DeviceInfo a("m");
  EXPECT_FALSE(a != a);
  zyr::DeviceInfo b("m");
  b.passwordLevel = 2;
  EXPECT_TRUE(a != b);
}

TEST(DeviceManagerTest, OwnSearchFeedCallsItsCallablesOutsideTheLock) {
  zyr::DeviceManager manager;
  std::vector<std::string> calls;
  manager.setAdded([&](const zyr::DeviceInfoPtr& d) {
    calls.push_back("added " + d->ip);
    EXPECT_TRUE(manager.findDevice(d->mac));  // the list may be used from a callable
  });
  manager.setChanged([&](const zyr::DeviceInfoPtr& before, const zyr::DeviceInfoPtr& after) {
    calls.push_back("changed " + before->ip + " " + after->ip);
  });
  manager.setRemoved([&](const zyr::DeviceInfoPtr& d) { calls.push_back("removed " + d->ip); });
  manager.setFilter([](const zyr::DeviceInfoPtr& d) { return d->ip == "10.0.0.99"; });
  const std::string mac = "00-16-5e-0a-0b-0c";
  zyr::DeviceManager::onSearchResult(mac.c_str(), kDrelixDeviceFound, document("10.0.0.1").c_str(), &manager);
  manager.handleSearchResult(mac.c_str(), kDrelixDeviceFound, document("10.0.0.1").c_str());
  manager.handleSearchResult(mac.c_str(), kDrelixDeviceChanged, document("10.0.0.2").c_str());
  manager.handleSearchResult(mac.c_str(), kDrelixDeviceChanged, document("10.0.0.99").c_str());
  manager.handleSearchResult(mac.c_str(), kDrelixPassEnd, "");
  manager.handleSearchResult(mac.c_str(), kDrelixDeviceGone, document("10.0.0.2").c_str());
  manager.handleSearchResult(mac.c_str(), kDrelixDeviceGone, document("10.0.0.2").c_str());
  zyr::DeviceManager::onSearchResult(mac.c_str(), kDrelixDeviceFound, document("10.0.0.1").c_str(), nullptr);
  EXPECT_EQ(calls, (std::vector<std::string>{"added 10.0.0.1", "changed 10.0.0.1 10.0.0.2", "removed 10.0.0.2"}));
  EXPECT_EQ(manager.deviceCount(), 0u);
}

}  // namespace
