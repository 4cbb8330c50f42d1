/*
 * Exercises a list of shared device records that is searched and thinned out by MAC or by
 * functions the caller passes. The main fixture runs every test twice, with the list's lock on and
 * off, and expects the same results. Its list holds an empty entry on purpose: such entries count
 * in the size, are not handed to callbacks, and go with a removal by MAC. Later tests repeat the
 * MAC rules for records with 8-bit keys and for a separate lookup in a locked vector.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/model/LockedDeviceList.h"
#include "app/model/OnliveDeviceInfo.h"
#include "core/text/StringUtil.h"

namespace {

using DeviceList = LockedDeviceList<_DEVICE_ONLIVE_INFO_>;

OnliveDeviceInfoPtr device(const char* mac, const char* name = "") {
  auto info = std::make_shared<_DEVICE_ONLIVE_INFO_>();
  info->mac = QString::fromLatin1(mac);
  info->devName = QString::fromLatin1(name);
  return info;
}

// Empty entries are not visited, so the result can be shorter than size(): three MACs for the
// fixture's four entries.
std::vector<std::string> macsOf(DeviceList& list) {
  std::vector<std::string> macs;
  list.forEach([&](const OnliveDeviceInfoPtr& info) { macs.push_back(info->mac.toStdString()); });
  return macs;
}

// Three devices with an empty entry between the first two, under the lock or without it.
class LockedDeviceListTest : public ::testing::TestWithParam<bool> {
 protected:
  // The parameter switches the list's lock on or off. The third MAC is in upper case, so lookups
  // are tested against both cases of a stored text.
  LockedDeviceListTest() : list_(GetParam()) {
    list_.push(device("aa:bb:cc:dd:ee:01", "one"));
    list_.push(nullptr);
    list_.push(device("aa:bb:cc:dd:ee:02", "two"));
    list_.push(device("AA:BB:CC:DD:EE:03", "three"));
  }
  DeviceList list_;
};

TEST_P(LockedDeviceListTest, PushKeepsTheOrderAndClearEmpties) {
  EXPECT_EQ(list_.size(), 4u);
  EXPECT_EQ(macsOf(list_), (std::vector<std::string>{"aa:bb:cc:dd:ee:01", "aa:bb:cc:dd:ee:02", "AA:BB:CC:DD:EE:03"}));
  list_.clear();
  EXPECT_TRUE(list_.empty());
  EXPECT_TRUE(macsOf(list_).empty());
}

// The MAC one character short must not match as a prefix, and an empty text must not match the
// empty entry.
TEST_P(LockedDeviceListTest, FindByMacIgnoresCase) {
  struct Row {
    const char* mac;
    const char* name;  // nullptr: not found
  };
  for (const Row& row : std::vector<Row>{{"AA:BB:CC:DD:EE:01", "one"},
                                         {"aa:bb:cc:dd:ee:01", "one"},
                                         {"Aa:bB:cc:DD:ee:02", "two"},
                                         {"aa:bb:cc:dd:ee:03", "three"},
                                         {"aa:bb:cc:dd:ee:04", nullptr},
                                         {"aa:bb:cc:dd:ee:0", nullptr},
                                         {"", nullptr}}) {
    const OnliveDeviceInfoPtr found = list_.findByMac(QString::fromLatin1(row.mac));
    if (!row.name) {
      EXPECT_EQ(found, nullptr) << row.mac;
    } else {
      ASSERT_NE(found, nullptr) << row.mac;
      EXPECT_EQ(found->devName.toStdString(), row.name) << row.mac;
    }
  }
}

TEST_P(LockedDeviceListTest, RemoveByMacDropsTheMatchesAndEveryEmptyEntry) {
  EXPECT_EQ(list_.removeByMac(QStringLiteral("AA:BB:CC:DD:EE:02")), 2u);  // the device and the empty entry
  EXPECT_EQ(list_.size(), 2u);
  EXPECT_EQ(macsOf(list_), (std::vector<std::string>{"aa:bb:cc:dd:ee:01", "AA:BB:CC:DD:EE:03"}));
  // The first removal already took the empty entry, so a MAC that matches nothing now removes
  // nothing.
  EXPECT_EQ(list_.removeByMac(QStringLiteral("aa:bb:cc:dd:ee:09")), 0u);
  // The same device listed twice goes at once.
  list_.push(device("AA:bb:CC:dd:EE:01"));
  EXPECT_EQ(list_.removeByMac(QStringLiteral("aa:bb:cc:dd:ee:01")), 2u);
  EXPECT_EQ(macsOf(list_), (std::vector<std::string>{"AA:BB:CC:DD:EE:03"}));
}

// The predicate picks the entries to remove, here one and three, and the sink receives them in
// list order. Unlike a removal by MAC, this one leaves the empty entry in place, so two entries
// remain: two and the empty one.
TEST_P(LockedDeviceListTest, RemoveIfHandsEachRemovedEntryToTheSinkFirst) {
  std::vector<std::string> sunk;
  const std::size_t removed =
      list_.removeIf([](const OnliveDeviceInfoPtr& info) { return info->devName != QStringLiteral("two"); },
                     [&](const OnliveDeviceInfoPtr& info) { sunk.push_back(info->devName.toStdString()); });
  EXPECT_EQ(removed, 2u);
  EXPECT_EQ(sunk, (std::vector<std::string>{"one", "three"}));
  EXPECT_EQ(macsOf(list_), (std::vector<std::string>{"aa:bb:cc:dd:ee:02"}));
  EXPECT_EQ(list_.size(), 2u);  // the empty entry was never handed to the predicate
}

TEST_P(LockedDeviceListTest, AnyAndForEachStopWhereTheyShould) {
  EXPECT_TRUE(list_.any([](const OnliveDeviceInfoPtr& info) { return info->devName == QStringLiteral("three"); }));
  EXPECT_FALSE(list_.any([](const OnliveDeviceInfoPtr& info) { return info->devName == QStringLiteral("four"); }));
  std::vector<std::string> seen;
  // A callback that returns bool ends the walk with false: two is still seen, three is not. The
  // callbacks elsewhere that return nothing visit every device.
  list_.forEach([&](OnliveDeviceInfoPtr info) {
    seen.push_back(info->devName.toStdString());
    return info->devName != QStringLiteral("two");
  });
  EXPECT_EQ(seen, (std::vector<std::string>{"one", "two"}));
}

// Each function the caller passes throws for the first two devices and accepts the third: those
// entries count as not accepted and the walk goes on to the third.
TEST_P(LockedDeviceListTest, AnExceptionFromTheCallerCountsAsNotAcceptedAndTheWalkGoesOn) {
  // Throws once with a standard exception and once with a plain int, so a handler for
  // std::exception alone would not be enough.
  const auto throwing = [](const OnliveDeviceInfoPtr& info) {
    if (info->devName == QStringLiteral("one")) throw std::runtime_error("predicate failed");
    if (info->devName == QStringLiteral("two")) throw 7;  // not a std::exception
    return true;
  };
  struct Row {
    const char* operation;
    // Each operation receives the list as an argument, because every row runs on a freshly filled
    // one.
    std::function<void(DeviceList&)> run;
  };
  const std::vector<Row> rows = {
      {"any",
       [&](DeviceList& list) {
         EXPECT_TRUE(list.any(throwing));
         // The negated predicate separates a throw from an acceptance: one and two throw, three
         // returns false, so nothing is accepted. If a throw counted as true, this would fail.
         EXPECT_FALSE(list.any([&](const OnliveDeviceInfoPtr& info) { return !throwing(info); }));
       }},
      {"forEach",
       [&](DeviceList& list) {
         std::vector<std::string> seen;
         list.forEach([&](const OnliveDeviceInfoPtr& info) {
           seen.push_back(info->devName.toStdString());
           // Returning false would end the walk here, but a throw does not: all three names are
           // seen.
           return throwing(info);
         });
         EXPECT_EQ(seen, (std::vector<std::string>{"one", "two", "three"}));
       }},
      {"removeIf predicate",
       [&](DeviceList& list) {
         // Only three is removed; the devices whose predicate threw stay in the list.
         EXPECT_EQ(list.removeIf(throwing), 1u);
         EXPECT_EQ(macsOf(list), (std::vector<std::string>{"aa:bb:cc:dd:ee:01", "aa:bb:cc:dd:ee:02"}));
       }},
      {"removeIf sink",
       [&](DeviceList& list) {
         // Here the predicate accepts everything and the sink throws. An entry whose sink failed
         // is kept and not counted, so a device is not lost when handing it over goes wrong.
         EXPECT_EQ(list.removeIf([](const OnliveDeviceInfoPtr&) { return true; },
                                 [&](const OnliveDeviceInfoPtr& info) { throwing(info); }),
                   1u);
         EXPECT_EQ(macsOf(list), (std::vector<std::string>{"aa:bb:cc:dd:ee:01", "aa:bb:cc:dd:ee:02"}));
       }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.operation);
    DeviceList list(GetParam());
    list.push(device("aa:bb:cc:dd:ee:01", "one"));
    list.push(device("aa:bb:cc:dd:ee:02", "two"));
    list.push(device("AA:BB:CC:DD:EE:03", "three"));
    row.run(list);
  }
}

INSTANTIATE_TEST_SUITE_P(WithAndWithoutLock, LockedDeviceListTest, ::testing::Bool());

// The pending network changes are keyed by 8-bit MACs, as a string or a fixed field.
struct NetChange {
  // The list reads a member called mac unless told otherwise, so this type needs no further
  // template argument.
  std::string mac;
  int id = 0;
};
// The 20 bytes hold a MAC text of 17 characters and its closing zero. The key member has another
// name, so the list is given a pointer to it.
struct FixedNetChange {
  char szMac[20];
  int id = 0;
};

// Runs the same checks for both record types; make hides how each one stores its MAC. Record has
// to be named by the caller, since it cannot be deduced from a lambda passed as a std::function.
template <typename List, typename Record>
void checkEightBitList(const std::function<std::shared_ptr<Record>(const char*, int)>& make) {
  List list;
  list.push(make("aa:bb:cc:dd:ee:01", 1));
  list.push(make("AA:BB:CC:DD:EE:02", 2));
  list.push(nullptr);
  struct Row {
    const char* mac;
    int id;  // 0: not found
  };
  // One MAC is a character short and one a character long, which rules out a match on a common
  // prefix in either direction.
  for (const Row& row : std::vector<Row>{{"AA:BB:CC:DD:EE:01", 1},
                                         {"aa:bb:cc:dd:ee:02", 2},
                                         {"aa:bb:cc:dd:ee:0", 0},
                                         {"aa:bb:cc:dd:ee:021", 0},
                                         {"", 0}}) {
    const auto found = list.findByMac(row.mac);
    // A missing record is read as id 0, so the ids of real records start at 1.
    EXPECT_EQ(found ? found->id : 0, row.id) << row.mac;
  }
  // The count of 2 is the matching record and the empty entry.
  EXPECT_EQ(list.removeByMac("aA:bB:cC:dD:eE:01"), 2u);
  std::vector<int> ids;
  list.forEach([&](const std::shared_ptr<Record>& r) { ids.push_back(r->id); });
  EXPECT_EQ(ids, std::vector<int>{2});
}

TEST(LockedDeviceListEightBitTest, MacsCompareByteWiseIgnoringAsciiCase) {
  checkEightBitList<LockedDeviceList<NetChange>, NetChange>([](const char* mac, int id) {
    auto change = std::make_shared<NetChange>();
    change->mac = mac;
    change->id = id;
    return change;
  });
  checkEightBitList<LockedDeviceList<FixedNetChange, &FixedNetChange::szMac>, FixedNetChange>(
      [](const char* mac, int id) {
        auto change = std::make_shared<FixedNetChange>();
        zyr::strCopy(change->szMac, sizeof change->szMac, mac);
        change->id = id;
        return change;
      });
  // Only A-Z and a-z fold, as _stricmp does in the C locale.
  LockedDeviceList<NetChange> list;
  auto change = std::make_shared<NetChange>();
  // In Latin-1 the bytes C4 and E4 are the upper and lower case of one letter. A comparison that
  // folded by such a locale would find the swapped key; this one must not.
  change->mac = "\xc4\xe4:01";
  list.push(change);
  EXPECT_EQ(list.findByMac("\xe4\xc4:01"), nullptr);
  EXPECT_EQ(list.findByMac("\xc4\xe4:01"), change);
}

// The found record is checked by its stored spelling, which differs in case from the one asked
// for. The empty entry comes first, so each lookup has to step over it.
TEST(FindDeviceInfoByMacTest, FindsTheRecordIgnoringCaseAndSkipsEmptyEntries) {
  zyr::LockedVector<zyr::DeviceInfoPtr> devices;
  devices.pushBack(nullptr);
  devices.pushBack(std::make_shared<zyr::DeviceInfo>("aa:bb:cc:dd:ee:01"));
  devices.pushBack(std::make_shared<zyr::DeviceInfo>("AA:BB:CC:DD:EE:02"));
  struct Row {
    const char* mac;
    const char* found;  // nullptr: none
  };
  for (const Row& row : std::vector<Row>{{"AA:BB:CC:DD:EE:01", "aa:bb:cc:dd:ee:01"},
                                         {"aa:bb:cc:dd:ee:02", "AA:BB:CC:DD:EE:02"},
                                         {"aa:bb:cc:dd:ee:03", nullptr},
                                         {"", nullptr}}) {
    const zyr::DeviceInfoPtr found = findDeviceInfoByMac(devices, row.mac);
    // Both sides turn a null into the text (none), so that hits and misses compare in one line
    // without building a string from a null pointer.
    EXPECT_EQ(found ? found->mac : "(none)", row.found ? row.found : "(none)") << row.mac;
  }
}

}  // namespace
