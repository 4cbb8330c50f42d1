#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>
#include <cmath>
#include <filesystem>
#include <limits>
#include <thread>

#include "TestSupport.h"
#include "core/text/IniDocument.h"
#include "core/text/IniFile.h"
#include "core/text/StringUtil.h"

namespace {

using zyr::IniFile;
namespace fs = std::filesystem;

class IniFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    path_ = dir_.path().toStdString() + "/p.ini";
    ini_.setResolvedPath(path_);
  }
  void store(const std::string& value) { ASSERT_TRUE(ini_.write("k", value, "S")); }

  QTemporaryDir dir_;
  std::string path_;
  IniFile ini_;
};

TEST_F(IniFileTest, TypedReadsOfStoredTexts) {
  struct Row {
    const char* stored;  // nullptr: key missing
    bool asBool;         // default true
    int asInt;           // default -7
    long long asInt64;   // default -7
  };
  const std::vector<Row> rows = {
      {"TRUE", true, 0, 0},
      {"True", true, 0, 0},
      {"1", true, 1, 1},
      {"yes", false, 0, 0},
      {"2", false, 2, 2},
      {"", true, -7, -7},
      {"   ", true, -7, -7},
      {nullptr, true, -7, -7},
      {" 0xFF ", false, 255, 255},
      {"0XFF", false, 255, 255},
      {"0x1F", false, 31, 31},
      {"12abc", false, 12, 12},
      {"-5", false, -5, -5},
      {"abc", false, 0, 0},
      {"4294967296", false, std::numeric_limits<int>::max(), 4294967296LL},
      {"-99999999999", false, std::numeric_limits<int>::min(), -99999999999LL},
      {"99999999999999999999", false, std::numeric_limits<int>::max(), std::numeric_limits<long long>::max()},
  };
  for (const Row& r : rows) {
    std::filesystem::remove(path_);
    if (r.stored) store(r.stored);
    EXPECT_EQ(ini_.readBool("k", true, "S"), r.asBool) << (r.stored ? r.stored : "(missing)");
    EXPECT_EQ(ini_.readInt("k", -7, "S"), r.asInt) << (r.stored ? r.stored : "(missing)");
    EXPECT_EQ(ini_.readInt64("k", -7, "S"), r.asInt64) << (r.stored ? r.stored : "(missing)");
  }
}

TEST_F(IniFileTest, EveryTypeRoundTrips) {
  ASSERT_TRUE(ini_.writeInt("i", -5, "S"));
  EXPECT_EQ(ini_.readStringA("i", "", "S"), "-5");
  EXPECT_EQ(ini_.readInt("i", 0, "S"), -5);
  ASSERT_TRUE(ini_.writeInt64("big", std::numeric_limits<std::int64_t>::min(), "S"));
  EXPECT_EQ(ini_.readInt64("big", 0, "S"), std::numeric_limits<std::int64_t>::min());
  for (const double d : {0.1, 1.0 / 3.0, 6.02214076e23, -2.5e-308, 123456789.123456789}) {
    ASSERT_TRUE(ini_.writeDouble("d", d, "S"));
    EXPECT_EQ(ini_.readDouble("d", 0, "S"), d);
  }
  ASSERT_TRUE(ini_.writeFloat("f", 0.1f, "S"));
  EXPECT_EQ(ini_.readFloat("f", 0, "S"), 0.1f);
  ASSERT_TRUE(ini_.writeBool("b", false, "S"));
  EXPECT_EQ(ini_.readStringA("b", "", "S"), "false");
  EXPECT_FALSE(ini_.readBool("b", true, "S"));
  const std::wstring wide = L"\u4e2d\u6587, a=b ;c";
  ASSERT_TRUE(ini_.writeString("w", wide, "S"));
  EXPECT_EQ(ini_.readString("w", L"", "S"), wide);
  EXPECT_EQ(ini_.readString("missing", L"dflt", "S"), L"dflt");
  const std::string longText(5000, 'v');
  ASSERT_TRUE(ini_.writeStringA("long", longText, "S"));
  EXPECT_EQ(ini_.readStringA("long", "", "S"), longText);
}

TEST_F(IniFileTest, ListsKeepOrRemoveEmptyPieces) {
  store("a,,b,");
  std::vector<std::wstring> wide{L"pre"};
  ini_.readList("k", wide, "S");
  EXPECT_EQ(wide, (std::vector<std::wstring>{L"pre", L"a", L"", L"b"}));
  std::vector<std::string> narrow{"gone"};
  ini_.readListA("k", narrow, "S");
  EXPECT_EQ(narrow, (std::vector<std::string>{"a", "b"}));
  std::vector<std::string> untouched{"x"};
  ini_.readListA("missing", untouched, "S");
  EXPECT_EQ(untouched, (std::vector<std::string>{"x"}));
  ASSERT_TRUE(ini_.writeList("l", {L"a", L"b"}, "S", L""));
  EXPECT_EQ(ini_.readStringA("l", "", "S"), "a,b");
  ASSERT_TRUE(ini_.writeListA("l", {"a", "b"}, "S", "|"));
  EXPECT_EQ(ini_.readStringA("l", "", "S"), "a|b");
}

TEST_F(IniFileTest, EditsInPlaceKeepingBomCrlfCommentsAndOrder) {
  const std::string original = testsupport::readFile(testsupport::fixturePath("profile_bom_crlf.ini"));
  testsupport::writeFile(path_, original);
  EXPECT_EQ(ini_.readStringA("appid", "", "config"), "Movanta");  // names ignore case
  EXPECT_EQ(ini_.readInt("LanguageId", -1, "CONFIG"), 1033);
  EXPECT_EQ(ini_.readStringA("Name", "", "CONFIG"), "a,b=c");  // values raw
  ASSERT_TRUE(ini_.writeInt("LANGUAGEID", 2052, "config"));
  ASSERT_TRUE(ini_.writeStringA("New", "v", "CONFIG"));
  ASSERT_TRUE(ini_.writeStringA("x", "y", "Added"));
  EXPECT_EQ(testsupport::readFile(path_),
            "\xef\xbb\xbf; shipped defaults\r\n[CONFIG]\r\nAppId = Movanta\r\n; the language\r\nlanguageid=2052\r\n"
            "Name=a,b=c\r\nNew=v\r\n\r\n[Other]\r\nk=1\r\n\r\n[Added]\r\nx=y\r\n");
}

TEST_F(IniFileTest, RefusesWhatWouldNotReadBack) {
  EXPECT_FALSE(ini_.writeStringA("k", "two\nlines", "S"));
  EXPECT_FALSE(ini_.writeStringA("a=b", "v", "S"));
  EXPECT_FALSE(ini_.writeStringA(";k", "v", "S"));
  EXPECT_FALSE(ini_.writeStringA("k", "v", "S]x"));
  EXPECT_FALSE(ini_.writeStringA("", "v", "S"));
  EXPECT_FALSE(fs::exists(path_));
  IniFile readOnly;
  readOnly.setResolvedPath(dir_.path().toStdString() + "/missing-folder/p.ini");
  EXPECT_FALSE(readOnly.writeInt("k", 1, "S"));
}

TEST_F(IniFileTest, TwoThreadsWritingDifferentKeysLoseNothing) {
  constexpr int kWrites = 100;
  auto writer = [this](const char* prefix) {
    for (int i = 0; i < kWrites; ++i) ini_.writeInt(std::string(prefix) + std::to_string(i), i, "S");
  };
  std::thread a(writer, "a"), b(writer, "b");
  a.join();
  b.join();
  for (int i = 0; i < kWrites; ++i) {
    EXPECT_EQ(ini_.readInt("a" + std::to_string(i), -1, "S"), i);
    EXPECT_EQ(ini_.readInt("b" + std::to_string(i), -1, "S"), i);
  }
}

TEST(IniFilePathTest, WorkingDirectoryFirstThenTheProgramFolder) {
  QTemporaryDir dir;
  const QString old = QDir::currentPath();
  ASSERT_TRUE(QDir::setCurrent(dir.path()));
  IniFile absent("app.ini");
  EXPECT_EQ(absent.path(), zyr::moduleFolder() + "app.ini");
  EXPECT_FALSE(absent.exists());
  testsupport::writeFile("app.ini", "[CONFIG]\n");
  IniFile present("app.ini");
  EXPECT_EQ(present.path(), dir.path().toStdString() + "/app.ini");
  EXPECT_TRUE(present.exists());
  EXPECT_EQ(IniFile("/").path(), "/");
  EXPECT_EQ(IniFile("/abs/x.ini").path(), "/abs/x.ini");
  QDir::setCurrent(old);
}

TEST(IniFilePathTest, UserProfileLivesInTheZyrFolderOfTheDataFolder) {
  // The test main points XDG_DATA_HOME at a private folder.
  zyr::setUserIniFile(L"");
  const fs::path expected = fs::path(zyr::wideToUtf8(zyr::localAppDataDir())) / "ZYR" / "test_core_profiles.ini";
  EXPECT_EQ(zyr::userIniFile().path(), expected.string());
  EXPECT_TRUE(fs::is_directory(expected.parent_path()));
  EXPECT_EQ(zyr::exeBaseName(), L"test_core_profiles");
  zyr::setUserIniFile(L"other.ini");
  EXPECT_EQ(zyr::userIniFile().path(), (expected.parent_path() / "other.ini").string());
}

}  // namespace
