#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>
#include <cmath>
#include <filesystem>
#include <functional>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "LogCapture.h"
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

TEST_F(IniFileTest, SectionNamesWithBlanksAreFoundAgain) {
  for (const char* spelled : {" S ", "S ", "\tS", "s"}) {
    fs::remove(path_);
    ASSERT_TRUE(ini_.writeStringA("k", "1", spelled)) << spelled;
    ASSERT_TRUE(ini_.writeStringA("k", "2", spelled)) << spelled;
    ASSERT_TRUE(ini_.writeStringA("j", "3", "S")) << spelled;
    EXPECT_EQ(ini_.readStringA("k", "", spelled), "2") << spelled;
    EXPECT_EQ(ini_.readStringA("k", "", "S"), "2") << spelled;
    const std::string text = testsupport::readFile(path_);
    EXPECT_EQ(text.find('['), text.rfind('[')) << text;  // one section header
    EXPECT_EQ(zyr::IniDocument(text).keys("S"), (std::vector<std::string>{"k", "j"})) << text;
  }
}

TEST_F(IniFileTest, KeysBeforeTheFirstSectionAreTheUnnamedSection) {
  testsupport::writeFile(path_, "; defaults\ntop = 1\n\n[S]\nk=2\n");
  EXPECT_EQ(ini_.readStringA("top", "", ""), "1");
  EXPECT_EQ(ini_.readStringA("k", "none", ""), "none");
  EXPECT_EQ(ini_.readStringA("top", "none", "S"), "none");
  ASSERT_TRUE(ini_.writeStringA("top", "5", ""));
  ASSERT_TRUE(ini_.writeStringA("added", "6", ""));
  EXPECT_EQ(testsupport::readFile(path_), "; defaults\ntop=5\nadded=6\n\n[S]\nk=2\n");
  EXPECT_EQ(zyr::IniDocument(testsupport::readFile(path_)).keys(""), (std::vector<std::string>{"top", "added"}));
  // A profile without keys of its own gets them before its first section.
  testsupport::writeFile(path_, "[S]\nk=2\n");
  ASSERT_TRUE(ini_.writeStringA("top", "1", ""));
  EXPECT_EQ(testsupport::readFile(path_), "top=1\n[S]\nk=2\n");
}

TEST_F(IniFileTest, AProfileThatCannotBeReadIsLeftAsItIs) {
  // Failures that hold for root too: what stands there is no file, or no 8-bit text.
  struct Row {
    const char* what;
    std::function<void(const std::string&)> make;
  };
  const std::vector<Row> rows = {
      {"a folder", [](const std::string& path) { fs::create_directory(path); }},
      {"UTF-16 text",
       [](const std::string& path) { testsupport::writeFile(path, std::string("\xFF\xFE[\0S\0]\0\n\0", 10)); }},
      {"a NUL byte", [](const std::string& path) { testsupport::writeFile(path, std::string("[S]\nk=a\0b\n", 10)); }},
  };
  for (const Row& row : rows) {
    fs::remove_all(path_);
    row.make(path_);
    const bool folder = fs::is_directory(path_);
    const std::string before = folder ? std::string() : testsupport::readFile(path_);
    testsupport::LogCapture log(2);
    EXPECT_FALSE(ini_.writeStringA("k", "v", "S")) << row.what;
    EXPECT_FALSE(ini_.writeInt("n", 1, "T")) << row.what;
    EXPECT_EQ(ini_.readStringA("k", "default", "S"), "default") << row.what;
    EXPECT_FALSE(log.lines().empty()) << row.what;
    EXPECT_EQ(fs::is_directory(path_), folder) << row.what;
    if (!folder) {
      EXPECT_EQ(testsupport::readFile(path_), before) << row.what;
    }
  }
  // A missing file is an empty one.
  fs::remove_all(path_);
  EXPECT_TRUE(ini_.writeStringA("k", "v", "S"));
  EXPECT_EQ(ini_.readStringA("k", "", "S"), "v");
  EXPECT_FALSE(ini_.writeStringA("k", std::string("a\0b", 3), "S"));  // would make it unreadable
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

TEST(IniFilePathTest, UserProfileIsTheOwnersOnlyOnEveryWrite) {
  constexpr fs::perms kOwnerReadWrite = fs::perms::owner_read | fs::perms::owner_write;
  const fs::path folder = fs::path(zyr::wideToUtf8(zyr::localAppDataDir())) / "ZYR";
  fs::create_directories(folder);
  fs::permissions(folder, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                              fs::perms::others_read | fs::perms::others_exec);  // as an earlier version left it
  const fs::path file = folder / "private.ini";
  fs::remove(file);
  zyr::setUserIniFile(L"private.ini");
  EXPECT_EQ(fs::status(folder).permissions() & fs::perms::all, fs::perms::owner_all);
  IniFile& profile = zyr::userIniFile();
  ASSERT_EQ(profile.path(), file.string());
  ASSERT_TRUE(profile.writeStringA("k", "1", "S"));
  EXPECT_EQ(fs::status(file).permissions() & fs::perms::all, kOwnerReadWrite);
  ASSERT_TRUE(profile.writeStringA("k", "2", "S"));  // replaced by a new file: still private
  EXPECT_EQ(fs::status(file).permissions() & fs::perms::all, kOwnerReadWrite);
  fs::permissions(file, kOwnerReadWrite | fs::perms::group_read | fs::perms::others_read);
  ASSERT_TRUE(profile.writeStringA("k", "3", "S"));
  EXPECT_EQ(fs::status(file).permissions() & fs::perms::all, kOwnerReadWrite);
  EXPECT_EQ(profile.readStringA("k", "", "S"), "3");
  // The same file found again at start: tightened before any write.
  fs::permissions(file, kOwnerReadWrite | fs::perms::others_read);
  zyr::setUserIniFile(L"private.ini");
  EXPECT_EQ(fs::status(file).permissions() & fs::perms::all, kOwnerReadWrite);
  fs::remove(file);
}

}  // namespace

// A text whose last line ends in a CR without a LF: the CR is taken off as a line end's would
// be, and writing the text out (as every write of a key does) must not take off another one.
TEST_F(IniFileTest, ALastLineEndingInACarriageReturnReadsTheSameAfterWrites) {
  struct Case {
    const char* text;
    const char* value;  // of S/k
  };
  const std::vector<Case> cases = {
      {"[S]\nk=v\r\r", "v\r"},
      {"[S]\r\nk=v\r\r", "v\r"},
      {"[S]\nk=v\r", "v"},
      {"\r\r\r", ""},
  };
  for (const Case& c : cases) {
    const zyr::IniDocument doc(c.text);
    const zyr::IniDocument reread(doc.text());
    EXPECT_EQ(reread.text(), doc.text()) << c.text;
    EXPECT_EQ(reread.value("S", "k").value_or(""), c.value) << c.text;
    testsupport::writeFile(path_, c.text);
    EXPECT_EQ(ini_.readStringA("k", "", "S"), c.value) << c.text;
    ASSERT_TRUE(ini_.writeStringA("j", "1", "T")) << c.text;
    ASSERT_TRUE(ini_.writeStringA("j", "2", "T")) << c.text;
    EXPECT_EQ(ini_.readStringA("k", "", "S"), c.value) << c.text;
  }
}
