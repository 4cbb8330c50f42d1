// The uptime text and the preview request as the window's model makes them.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/model/PreviewRequest.h"
#include "app/model/UpdateInfo.h"
#include "app/model/UptimeText.h"
#include "core/text/Language.h"

namespace {

QString word(const char* key) { return zyr::Language::instance().text(key); }

struct UptimeCase {
  const char* seconds;
  QString text;
};

TEST(UptimeTextTest, ShowsDaysHoursAndMinutesOfTheSeconds) {
  const QString d = word("IDCS_DAY"), h = word("IDCS_HOUR"), m = word("IDCS_MINUTE");
  const std::vector<UptimeCase> cases = {
      {"90061", "1" + d + "1" + h + "1" + m},  // a day, an hour, a minute and a second
      {"86400", "1" + d + "0" + h + "0" + m},
      {"3660", "1" + h + "1" + m},
      {"3600", "1" + h + "0" + m},
      {"120", "2" + m},
      {"59", "0" + m},
      {"1", "0" + m},
      {"0", QString()},
      {"", QString()},
      {"twelve", QString()},
      {"-5", QString()},
  };
  for (const UptimeCase& c : cases) EXPECT_EQ(uptimeText(QString::fromLatin1(c.seconds)), c.text) << c.seconds;
}

_DEVICE_ONLIVE_INFO_ camera(const char* model, const char* version, bool activated) {
  _DEVICE_ONLIVE_INFO_ device;
  device.mac = QStringLiteral("00:16:5E:00:10:01");
  device.ip = QStringLiteral("127.0.0.2");
  device.ip2 = QStringLiteral("169.254.1.2");
  device.dataPort = 9100;
  device.httpPort = 8080;
  device.productModel = QString::fromLatin1(model);
  device.version = QString::fromLatin1(version);
  device.activated = activated;
  device.typeCode = DeviceTypeCode::kIpc;
  return device;
}

TEST(PreviewRequestTest, CarriesTheDeviceAndTheBatchLoginOnly) {
  const _update_Info request = previewRequest(camera("IPC-3240", "4.2.1", true), "admin", "Pa55!word");
  const MOVANTA::DEVICE_LOGIN_INFO info = previewLoginInfo(request);
  EXPECT_EQ(info.mac, "00:16:5E:00:10:01");
  EXPECT_EQ(info.ip, "127.0.0.2");
  EXPECT_EQ(info.ip2, "169.254.1.2");
  EXPECT_EQ(info.dataPort, 9100);
  EXPECT_EQ(info.httpPort, 0) << "the preview logs in over the data port";
  EXPECT_EQ(info.user, "admin");
  EXPECT_EQ(info.password.get(), "Pa55!word");
  EXPECT_TRUE(info.body.empty());
  EXPECT_EQ(request.oldFirmware, 1);
  EXPECT_EQ(request.rtsp, 0);
  EXPECT_EQ(previewRequest(camera("VE_ZOZO", "5.2.0", true), "admin", "x").rtsp, 1);
}

// Credentials reach the device as they were typed: never cut, not even mid-character.
TEST(BatchEntryTest, CredentialsStayWholeAndCopiesOwnTheirBody) {
  struct Row {
    const char* name;
    QString user;
    QString password;
  };
  const std::vector<Row> rows = {
      {"ascii", "admin", "Pa55!word"},
      {"35 bytes and more", QString(40, QLatin1Char('u')), QString(36, QLatin1Char('p'))},
      // Twelve CJK characters, three bytes each: 36 bytes, cut at 35 mid-character before.
      {"chinese", QString::fromUtf8("管理员管理员管理员管理员"), QString::fromUtf8("密码密码密码密码密码密码")},
  };
  for (const Row& row : rows) {
    const _update_Info entry =
        _update_Info::fromDevice(camera("IPC-3240", "5.2.0", true), row.user, row.password);
    EXPECT_EQ(entry.user, row.user.toStdString()) << row.name;
    EXPECT_EQ(entry.password.get(), row.password.toStdString()) << row.name;
    const _update_Info request = previewRequest(camera("IPC-3240", "5.2.0", true), row.user, row.password);
    const MOVANTA::DEVICE_LOGIN_INFO info = previewLoginInfo(request);
    EXPECT_EQ(info.user, row.user.toStdString()) << row.name;
    EXPECT_EQ(info.password.get(), row.password.toStdString()) << row.name;
  }

  // A copy holds its own request body: the original going away leaves it whole.
  auto original = std::make_unique<_update_Info>();
  const std::string secret = "New-Pass-9";
  original->requestBody.assign(reinterpret_cast<const std::uint8_t*>(secret.data()), secret.size());
  const _update_Info copy = *original;
  EXPECT_NE(copy.requestBody.data(), original->requestBody.data());
  original.reset();
  EXPECT_EQ(std::string(copy.requestBody.get().begin(), copy.requestBody.get().end()), secret);
}

TEST(PreviewRequestTest, OnlyDevicesWithAPictureArePreviewed) {
  const std::vector<std::pair<DeviceTypeCode, bool>> types = {
      {DeviceTypeCode::kIpc, true},      {DeviceTypeCode::kUnknown, true},      {DeviceTypeCode::kDvr, false},
      {DeviceTypeCode::kNvr, false},     {DeviceTypeCode::kMdvr, false},        {DeviceTypeCode::kStorage, false},
      {DeviceTypeCode::kDecoder, false}, {DeviceTypeCode::kNetKeyboard, false}, {DeviceTypeCode::kOnvif, false},
  };
  for (const auto& [type, shown] : types) EXPECT_EQ(hasPreview(type), shown) << static_cast<int>(type);
}

TEST(PreviewRequestTest, NewFirmwareNeedsActivationFirst) {
  const struct {
    const char* version;
    bool activated;
    bool refused;
  } cases[] = {
      {"5.0.9", false, false},        {"5.1.0", false, true},  {"5.1.0", true, false},
      {"5.2.0(230601)", false, true}, {"4.9.9", false, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(previewNeedsActivation(QString::fromLatin1(c.version), c.activated), c.refused) << c.version;
}

}  // namespace
