// The login record of one listed device: which address reaches it, and that a text too long for
// a device's fixed record is refused instead of cut.
#include <gtest/gtest.h>

#include "app/model/DeviceLoginRecord.h"

namespace {

_DEVICE_ONLIVE_INFO_ camera(const QString& ip2, DeviceTypeCode type = DeviceTypeCode::kIpc) {
  _DEVICE_ONLIVE_INFO_ device;
  device.mac = QStringLiteral("00:16:5E:00:10:01");
  device.ip = QStringLiteral("192.168.1.20");
  device.ip2 = ip2;
  device.typeCode = type;
  device.dataPort = 9008;
  device.httpPort = 8080;
  return device;
}

zyr::SecretText secret(const std::string& text) {
  zyr::SecretText out;
  out.assign(text);
  return out;
}

// One login attempt; reached is the address expected in the ip2 of the filled record, and is not
// looked at when accepted is false.
struct LoginRow {
  const char* name;
  _DEVICE_ONLIVE_INFO_ device;
  std::string user;
  std::string password;
  bool accepted;
  const char* reached;
};

TEST(DeviceLoginRecordTest, FillsOrRefuses) {
  // One byte under the field width, 31 of 32, is the longest credential that is accepted. The
  // multi-byte row has 12 letters and 8 characters of 3 bytes each: 20 characters, but 36 bytes,
  // so it is refused.
  const std::string longest(MOVANTA::DEVICE_LOGIN_INFO::kCredentialWidth - 1, 'p');
  const std::vector<LoginRow> rows = {
      {"camera with a second address", camera("10.0.0.20"), "admin", "Pw-1", true, "10.0.0.20"},
      {"camera without one", camera(""), "admin", "Pw-1", true, "192.168.1.20"},
      {"camera with 0.0.0.0", camera("0.0.0.0"), "admin", "Pw-1", true, "192.168.1.20"},
      {"recorder", camera("10.0.0.20", DeviceTypeCode::kNvr), "admin", "Pw-1", true, "192.168.1.20"},
      {"31-byte password fits", camera(""), "admin", longest, true, "192.168.1.20"},
      {"32-byte password refused", camera(""), "admin", longest + "p", false, ""},
      {"32-byte user refused", camera(""), std::string(MOVANTA::DEVICE_LOGIN_INFO::kCredentialWidth, 'u'), "Pw-1", false, ""},
      {"multi-byte password counted in bytes", camera(""), "admin", std::string(12, 'x') + "密码密码密码密码", false,
       ""},
  };
  for (const LoginRow& row : rows) {
    MOVANTA::DEVICE_LOGIN_INFO info;
    // A leftover value shows that a refusal empties the record and does not merely leave it
    // unfilled.
    info.user = "stale";
    EXPECT_EQ(makeDeviceLoginInfo(row.device, row.user, secret(row.password), info), row.accepted) << row.name;
    if (!row.accepted) {
      EXPECT_TRUE(info.user.empty() && info.password.empty() && info.mac.empty()) << row.name;
      continue;
    }
    EXPECT_EQ(info.mac, "00:16:5E:00:10:01") << row.name;
    EXPECT_EQ(info.ip, "192.168.1.20") << row.name;
    // The address to connect to goes into ip2, while ip keeps the listed one. Only a camera with a
    // real second address uses it; a recorder with the same ip2 is reached at its ip.
    EXPECT_EQ(info.ip2, row.reached) << row.name;
    EXPECT_EQ(info.dataPort, 9008) << row.name;
    EXPECT_EQ(info.httpPort, 8080) << row.name;
    EXPECT_EQ(info.user, row.user) << row.name;
    EXPECT_EQ(info.password.get(), row.password) << row.name;
  }
}

}  // namespace
