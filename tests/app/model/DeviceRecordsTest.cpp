// The window's records: one a MAC in whatever form it comes, a changed record goes to the end of
// the list, a kept name wins over the search's, and what is taken is gone from both indexes.
#include <gtest/gtest.h>

#include <QString>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "app/model/DeviceRecords.h"

namespace {

OnliveDeviceInfoPtr record(const char* mac, const char* name, const char* type = "IPC") {
  auto made = std::make_shared<_DEVICE_ONLIVE_INFO_>();
  made->mac = QLatin1String(mac);
  made->devName = QLatin1String(name);
  made->deviceType = QLatin1String(type);
  return made;
}

// Reads the names through forEach, so the result shows the list order as well as the names held.
std::vector<std::string> namesInOrder(DeviceRecords& records) {
  std::vector<std::string> names;
  records.forEach([&](const OnliveDeviceInfoPtr& device) { names.push_back(device->devName.toStdString()); });
  return names;
}

// Two spellings of one MAC: the first record is put under stored, the second under asked.
struct FormCase {
  const char* stored;
  const char* asked;
};

// GoogleTest finds this by argument-dependent lookup and uses it to print the parameter in
// readable form.
void PrintTo(const FormCase& c, std::ostream* out) { *out << c.stored << " asked as " << c.asked; }

class DeviceRecordsFormTest : public ::testing::TestWithParam<FormCase> {};

// Follows one device through put, replace, lookup and take, changing the spelling between the
// steps. The second put has to replace the first record, or the size would be 2.
TEST_P(DeviceRecordsFormTest, EveryFormOfAMacFindsAndTakesTheOneRecord) {
  DeviceRecords records;
  records.put(record(GetParam().stored, "first"));
  records.put(record(GetParam().asked, "second"));
  ASSERT_EQ(records.size(), 1u) << "one record a device";
  EXPECT_EQ(records.find(QLatin1String(GetParam().stored))->devName, QStringLiteral("second"));
  // In the second case the record put last came in as 00:16:5e:00:10:0a, so this holds only if put
  // also rewrites the record's own mac in the normal form.
  EXPECT_EQ(records.find(QLatin1String(GetParam().asked))->mac, QStringLiteral("00:16:5E:00:10:0A"));
  OnliveDeviceInfoPtr found;
  // The thread is joined before found is read, so the test itself needs no lock around it.
  std::thread([&] { found = records.findFromAnyThread(QLatin1String(GetParam().asked)); }).join();
  EXPECT_EQ(found, records.find(QLatin1String(GetParam().stored)));
  EXPECT_NE(records.take(QLatin1String(GetParam().asked)), nullptr);
  EXPECT_EQ(records.size(), 0u);
  EXPECT_EQ(records.find(QLatin1String(GetParam().stored)), nullptr);
  // The lookup for other threads is asked separately, since a take that cleared only one index
  // would still find the record here.
  EXPECT_EQ(records.findFromAnyThread(QLatin1String(GetParam().stored)), nullptr);
  EXPECT_EQ(records.take(QLatin1String(GetParam().stored)), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Forms, DeviceRecordsFormTest,
                         ::testing::Values(FormCase{"00:16:5E:00:10:0A", "00:16:5E:00:10:0A"},
                                           FormCase{"00:16:5E:00:10:0A", "00:16:5e:00:10:0a"},
                                           FormCase{"00-16-5e-00-10-0a", "00:16:5E:00:10:0A"}));

TEST(DeviceRecordsTest, AChangedRecordGoesToTheEndAndAKeptNameWins) {
  DeviceRecords records;
  records.put(record("00:16:5E:00:10:0A", "A"));
  records.put(record("00:16:5E:00:10:0B", "B"));
  // The name is kept under the dashed lower-case form and must still apply to the next put of
  // 00:16:5E:00:10:0A. That put also moves the record behind B.
  records.keepName(QStringLiteral("00-16-5e-00-10-0a"), QStringLiteral("Lobby"));
  records.put(record("00:16:5E:00:10:0A", "A from the search"));
  EXPECT_EQ(namesInOrder(records), (std::vector<std::string>{"B", "Lobby"}));
  records.clear();
  records.put(record("00:16:5E:00:10:0A", "A again"));
  EXPECT_EQ(namesInOrder(records), (std::vector<std::string>{"Lobby"})) << "a clear keeps the names";
  // Only after this does the name from the search show again; clear alone left Lobby in force.
  records.forgetNames();
  records.put(record("00:16:5E:00:10:0A", "A again"));
  EXPECT_EQ(namesInOrder(records), (std::vector<std::string>{"A again"}));
}

// Two recorders share the type NVR: taking B leaves C, so the type stays listed, and taking C
// removes its last user. The IPC record must not be affected by either.
TEST(DeviceRecordsTest, ATypeIsListedWhileARecordHasIt) {
  DeviceRecords records;
  records.put(record("00:16:5E:00:10:0A", "A", "IPC"));
  records.put(record("00:16:5E:00:10:0B", "B", "NVR"));
  records.put(record("00:16:5E:00:10:0C", "C", "NVR"));
  records.take(QStringLiteral("00:16:5E:00:10:0B"));
  EXPECT_TRUE(records.anyOfType(QStringLiteral("NVR")));
  records.take(QStringLiteral("00:16:5E:00:10:0C"));
  EXPECT_FALSE(records.anyOfType(QStringLiteral("NVR")));
  EXPECT_TRUE(records.anyOfType(QStringLiteral("IPC")));
}

}  // namespace
