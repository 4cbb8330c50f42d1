/*
 * Checks how a raw search record with fixed char fields becomes the device information that the
 * program shows. Tests fill a record with put, convert it through fromSearch or fillFrom, and
 * compare the result field by field. The type tests also need language texts, which a scoped
 * helper loads into the process-wide Language instance and unloads again. The last test covers the
 * ordering of version texts.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>
#include <cstring>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "app/model/OnliveDeviceInfo.h"
#include "core/text/Language.h"
#include "core/text/StringUtil.h"
#include "device/search/SearchInfo.h"

namespace {

// The array is taken by reference so that its size is deduced and each copy is bounded by the
// field it goes to. A pointer does not compile here.
template <std::size_t N>
void put(char (&field)[N], const char* text) {
  zyr::strCopy(field, N, text);
}

// A language file of its own, so the type texts do not depend on what the shipped files hold.
class LanguageFile {
 public:
  // The file has to be written before the load. Language is one shared instance, so only one of
  // these objects may be alive at a time.
  explicit LanguageFile(const std::string& texts) {
    QDir(dir_.path()).mkpath("language");
    testsupport::writeFile((dir_.path() + "/language/types.ini").toStdString(), "[text]\n" + texts);
    zyr::Language::instance().loadWithLocale(zyr::Language::kEnglish, dir_.path(), "types.ini", "en_US");
  }
  // Unloading keeps these texts out of later tests. The folder is a member and is deleted after
  // this body, so the file exists for as long as its texts are loaded.
  ~LanguageFile() { zyr::Language::instance().unload(); }

 private:
  QTemporaryDir dir_;
};

// There is no line for ONVIF, whose text is the same in both languages.
const char* const kEnglishTypes =
    "IDCS_ZYR_IPC=Network camera\nIDCS_ZYR_DVR=DVR recorder\nIDCS_ZYR_NVR=NVR recorder\n"
    "IDCS_ZYR_MDVR=Mobile DVR\nIDCS_ZYR_STORAGE=Storage\nIDCS_ZYR_DECODER=Decoder\n"
    "IDCS_ZYR_NETKEYBOARD=Network keyboard\n";
const char* const kOtherTypes =
    "IDCS_ZYR_IPC=Kamera\nIDCS_ZYR_DVR=Rekorder\nIDCS_ZYR_NVR=Netzrekorder\nIDCS_ZYR_MDVR=Mobil\n"
    "IDCS_ZYR_STORAGE=Speicher\nIDCS_ZYR_DECODER=Dekoder\nIDCS_ZYR_NETKEYBOARD=Tastatur\n";

// A build of -1 means none, while 0 is a real build and is shown as (0). The first number of mask2
// may carry a sub-version.
struct VersionRow {
  const char* softwareVer;
  int build;
  const char* mask2;
  const char* expected;
};

TEST(OnliveDeviceInfoTest, VersionTextCarriesTheBuildAndTheOldSubVersion) {
  const std::vector<VersionRow> rows = {
      {"2.1.0", 5, "", "2.1.0(5)"},
      {"2.1.0beta", 5, "", "2.1.0(5)beta"},
      {"2.1.0BETA", 5, "", "2.1.0(5)beta"},
      {"1.0beta-Beta", 3, "", "1.0(3)beta-(3)beta"},
      {"2.1.0", -1, "", "2.1.0"},
      {"2.1.0beta", -1, "", "2.1.0beta"},
      {"2.1.0", 0, "", "2.1.0(0)"},
      {"", 5, "", "(5)"},
      {"3.4.2", -1, "12.0.0.0", "3.4.2.12"},
      {"3.4.2", -1, "255.255.0.0", "3.4.2"},
      {"3.4.2", -1, "0.0.0.0", "3.4.2"},
      {"3.4.2", -1, "012.0.0.0", "3.4.2.12"},
      {"3.4.2", -1, "12", "3.4.2.12"},
      {"3.4.2", -1, "", "3.4.2"},
      {"3.4.2", -1, "x.0.0.0", "3.4.2"},
      {"3.4.2", -1, "-3.0.0.0", "3.4.2"},
      {"3.4.2", -1, "12a.0.0.0", "3.4.2"},
      {"3.4.2", -1, "1234567890.0", "3.4.2"},
      {"3.4.2", 7, "12.0.0.0", "3.4.2.12(7)"},
      {"3.4.2beta", 7, "12.0.0.0", "3.4.2.12(7)beta"},
      {"3.4.2/3.4.2", -1, "9.0.0.0", "3.4.2.9/3.4.2.9"},
      // The rule reads the text, not the parts.
      {"3.4.21", -1, "9.0.0.0", "3.4.2.91"},
      {"V3.4.2", -1, "12.0.0.0", "V3.4.2"},
      {"1.3.4.2", -1, "12.0.0.0", "1.3.4.2"},
  };
  for (const VersionRow& row : rows) {
    _device_s_info_ record;
    put(record.softwareVer, row.softwareVer);
    put(record.mask2, row.mask2);
    record.build = row.build;
    const auto info = _DEVICE_ONLIVE_INFO_::fromSearch(record);
    EXPECT_EQ(info->version.toStdString(), row.expected) << row.softwareVer << " " << row.build << " " << row.mask2;
    // The same row goes straight to versionText as well, so the record path and the direct call
    // cannot drift apart.
    EXPECT_EQ(
        _DEVICE_ONLIVE_INFO_::versionText(QString::fromUtf8(row.softwareVer), row.build, QString::fromUtf8(row.mask2)),
        QString::fromUtf8(row.expected));
  }
}

struct TypeRow {
  const char* series;
  DeviceTypeCode code;
  const char* english;
  const char* other;
};

TEST(OnliveDeviceInfoTest, TypeCodeIsTheSameInEveryLanguageAndTheTextFollowsIt) {
  // The series is compared exactly: lower case or a trailing space already makes the type unknown,
  // with an empty text.
  const std::vector<TypeRow> rows = {
      {"IPC", DeviceTypeCode::kIpc, "Network camera", "Kamera"},
      {"DVR", DeviceTypeCode::kDvr, "DVR recorder", "Rekorder"},
      {"NVR", DeviceTypeCode::kNvr, "NVR recorder", "Netzrekorder"},
      {"MDVR", DeviceTypeCode::kMdvr, "Mobile DVR", "Mobil"},
      {"STORAGE", DeviceTypeCode::kStorage, "Storage", "Speicher"},
      {"DECODER", DeviceTypeCode::kDecoder, "Decoder", "Dekoder"},
      {"NETKEYBOARD", DeviceTypeCode::kNetKeyboard, "Network keyboard", "Tastatur"},
      {"ONVIF", DeviceTypeCode::kOnvif, "ONVIF", "ONVIF"},
      {"ipc", DeviceTypeCode::kUnknown, "", ""},
      {"IPC ", DeviceTypeCode::kUnknown, "", ""},
      {"PTZ", DeviceTypeCode::kUnknown, "", ""},
      {"", DeviceTypeCode::kUnknown, "", ""},
  };
  for (const bool other : {false, true}) {
    // Built anew in each pass, so the first language is unloaded before the second is loaded.
    const LanguageFile language(other ? kOtherTypes : kEnglishTypes);
    for (const TypeRow& row : rows) {
      _device_s_info_ record;
      put(record.productSeries, row.series);
      put(record.key, "aa:bb:cc:dd:ee:01");
      const auto info = _DEVICE_ONLIVE_INFO_::fromSearch(record);
      EXPECT_EQ(info->typeCode, row.code) << row.series;
      EXPECT_EQ(info->deviceType.toStdString(), other ? row.other : row.english) << row.series;
      EXPECT_EQ(deviceTypeCodeOf(row.series), row.code) << row.series;
      EXPECT_EQ(deviceTypeText(row.code), info->deviceType) << row.series;
      // An unknown type still makes a full record: the row is shown.
      EXPECT_EQ(info->mac, QStringLiteral("aa:bb:cc:dd:ee:01")) << row.series;
    }
  }
}

TEST(OnliveDeviceInfoTest, FillingTakesEveryFieldAndOverwritesTheDefaults) {
  // These defaults matter below: most values in the record differ from them, so a field that
  // fillFrom skipped would show.
  const _DEVICE_ONLIVE_INFO_ fresh;
  EXPECT_EQ(fresh.dataPort, 9008);
  EXPECT_EQ(fresh.httpPort, 80);
  EXPECT_FALSE(fresh.dhcpSwitch);
  EXPECT_FALSE(fresh.activated);
  EXPECT_EQ(fresh.httpType, 0);
  EXPECT_EQ(fresh.passwordLevel, 3);
  EXPECT_EQ(fresh.typeCode, DeviceTypeCode::kUnknown);

  _device_s_info_ record;
  put(record.devName, "Hall \xe5\xa4\xa7\xe5\x8e\x85");
  put(record.ip, "192.168.1.20");
  put(record.mask, "255.255.255.0");
  put(record.mask2, "255.255.0.0");
  put(record.ip2, "10.0.0.20");
  put(record.route, "192.168.1.1");
  put(record.dns1, "8.8.8.8");
  put(record.dns2, "1.1.1.1");
  put(record.key, "AA:BB:CC:DD:EE:FF");
  put(record.productSeries, "NVR");
  put(record.softwareVer, "5.10.0");
  record.build = 220301;
  put(record.softwareBuildDate, "2022-03-01");
  put(record.hardwareVer, "H1.2");
  put(record.kernelVer, "K4.9");
  put(record.productModel, "TD-5432");
  put(record.runningTime, "86400");
  put(record.bootTime, "2022-03-02 08:00");
  put(record.manufacturer, "Acme");
  record.dataPort = 6036;
  record.httpPort = 8080;
  record.dhcpSwitch = 1;
  // Has to be set, because a new search record starts as activated.
  record.activated = 0;
  record.httpType = 1;
  record.passwordLevel = 1;

  _DEVICE_ONLIVE_INFO_ info;
  info.fillFrom(record);
  EXPECT_EQ(info.devName, QString::fromUtf8("Hall \xe5\xa4\xa7\xe5\x8e\x85"));
  EXPECT_EQ(info.ip, QStringLiteral("192.168.1.20"));
  EXPECT_EQ(info.mask, QStringLiteral("255.255.255.0"));
  EXPECT_EQ(info.mask2, QStringLiteral("255.255.0.0"));
  EXPECT_EQ(info.ip2, QStringLiteral("10.0.0.20"));
  EXPECT_EQ(info.route, QStringLiteral("192.168.1.1"));
  EXPECT_EQ(info.dns1, QStringLiteral("8.8.8.8"));
  EXPECT_EQ(info.dns2, QStringLiteral("1.1.1.1"));
  EXPECT_EQ(info.mac, QStringLiteral("AA:BB:CC:DD:EE:FF"));
  EXPECT_EQ(info.typeCode, DeviceTypeCode::kNvr);
  // The version is put together from softwareVer and build. It does not start with 3.4.2, so mask2
  // adds no sub-version.
  EXPECT_EQ(info.version, QStringLiteral("5.10.0(220301)"));
  EXPECT_EQ(info.softwareBuildDate, QStringLiteral("2022-03-01"));
  EXPECT_EQ(info.hardwareVer, QStringLiteral("H1.2"));
  EXPECT_EQ(info.kernelVer, QStringLiteral("K4.9"));
  EXPECT_EQ(info.productModel, QStringLiteral("TD-5432"));
  EXPECT_EQ(info.runningTime, QStringLiteral("86400"));
  EXPECT_EQ(info.bootTime, QStringLiteral("2022-03-02 08:00"));
  EXPECT_EQ(info.manufacturer, QStringLiteral("Acme"));
  EXPECT_EQ(info.dataPort, 6036);
  EXPECT_EQ(info.httpPort, 8080);
  EXPECT_TRUE(info.dhcpSwitch);
  EXPECT_FALSE(info.activated);
  EXPECT_EQ(info.httpType, 1);
  EXPECT_EQ(info.passwordLevel, 1);

  // A second fill overwrites everything: empty model and maker become a single space.
  _device_s_info_ other;
  put(other.key, "aa:bb:cc:dd:ee:ff");
  // Without a build the version stays empty; an empty version with build 5 would read (5).
  other.build = -1;
  info.fillFrom(other);
  EXPECT_EQ(info.devName, QString());
  EXPECT_EQ(info.ip, QString());
  EXPECT_EQ(info.productModel, QStringLiteral(" "));
  EXPECT_EQ(info.manufacturer, QStringLiteral(" "));
  EXPECT_EQ(info.version, QString());
  EXPECT_EQ(info.typeCode, DeviceTypeCode::kUnknown);
  // The zero of the record is taken as it is: neither the earlier 6036 nor the default 9008 comes
  // back.
  EXPECT_EQ(info.dataPort, 0);
  EXPECT_EQ(info.httpPort, 0);
  EXPECT_FALSE(info.dhcpSwitch);
  EXPECT_TRUE(info.activated);  // a new search record says activated
  EXPECT_EQ(info.passwordLevel, 0);
}

TEST(OnliveDeviceInfoTest, AFieldWithoutItsZeroIsReadToTheEndOfTheFieldOnly) {
  _device_s_info_ record;
  // Fills the whole field, its last byte included, so there is no zero to stop at. A reader that
  // looked only for a zero would run on into whatever follows the field, and the text would be
  // longer than sizeof.
  std::memset(record.devName, 'N', sizeof record.devName);
  std::memset(record.productModel, 'M', sizeof record.productModel);
  put(record.ip, "192.168.1.20");
  const auto info = _DEVICE_ONLIVE_INFO_::fromSearch(record);
  EXPECT_EQ(info->devName, QString(static_cast<qsizetype>(sizeof record.devName), QLatin1Char('N')));
  EXPECT_EQ(info->productModel, QString(static_cast<qsizetype>(sizeof record.productModel), QLatin1Char('M')));
  EXPECT_EQ(info->ip, QStringLiteral("192.168.1.20"));
}

struct CompareRow {
  const char* a;
  const char* b;
  int expected;
};

TEST(OnliveDeviceInfoTest, VersionsCompareByTheirNumbers) {
  // Parts compare as numbers, so 5.10.0 is above 5.9.3 although the text 5.1 sorts before 5.9.
  // Missing parts count as 0, which makes 1.0 equal to 1.0.0 and an empty text equal to 0.0.
  const std::vector<CompareRow> rows = {
      {"5.10.0", "5.9.3", 1},
      {"5.9.3", "5.10.0", -1},
      {"10.0", "9.99.99", 1},
      {"1.0", "1.0.0", 0},
      {"3.4.2.12", "3.4.2", 1},
      {"3.4.2.12(5)", "3.4.2.9(9)", 1},
      // Decorations do not order versions.
      {"2.1.0(5)", "2.1.0(7)", 0},
      {"2.1.0(5)beta", "2.1.0", 0},
      {"2.1.0beta", "2.1.1", -1},
      {"", "0.0", 0},
      {"", "0.1", -1},
  };
  for (const CompareRow& row : rows) {
    EXPECT_EQ(compareVersions(QString::fromUtf8(row.a), QString::fromUtf8(row.b)), row.expected)
        << row.a << " vs " << row.b;
    // Swapping the two sides has to flip the sign. The results are compared exactly, so
    // compareVersions must return -1, 0 or 1 and not just any negative or positive number.
    EXPECT_EQ(compareVersions(QString::fromUtf8(row.b), QString::fromUtf8(row.a)), -row.expected)
        << row.b << " vs " << row.a;
  }
}

}  // namespace
