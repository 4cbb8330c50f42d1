#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "TestSupport.h"
#include "core/text/Language.h"
#include "core/text/StringUtil.h"

namespace {

using zyr::Language;

class LanguageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(resources_.isValid());
    QDir(resources_.path()).mkpath("language");
  }
  void put(const QString& relative, const std::string& content) {
    testsupport::writeFile((resources_.path() + "/" + relative).toStdString(), content);
  }
  QString folder() const { return resources_.path(); }

  QTemporaryDir resources_;
  Language language_;
};

TEST_F(LanguageTest, SelectionComesFromTheCallerTheIndexOrTheLocale) {
  put("language/LanguageIndex.ini",
      "[info]\nlanguagesSel= 0x0804 \n[languages]\n0x0409=English (United States)\n0x0804=zh.ini\n");
  put("language/zh.ini", "[text]\nIDCS_TOOL_NAME=\xe5\xb7\xa5\xe5\x85\xb7\n");
  put("language/English (United States).ini", "[text]\nIDCS_TOOL_NAME=Tool\n");

  struct Row {
    int id;
    const char* locale;
    int expectedId;
    const char* expectedName;
  };
  for (const Row& r : std::vector<Row>{{0, "en_US", 2052, "\xe5\xb7\xa5\xe5\x85\xb7"},
                                       {-1, "en_US", 2052, "\xe5\xb7\xa5\xe5\x85\xb7"},
                                       {1033, "zh_CN", 1033, "Tool"}}) {
    ASSERT_TRUE(language_.loadWithLocale(r.id, folder(), QString(), r.locale));
    EXPECT_EQ(language_.languageId(), r.expectedId) << r.id;
    EXPECT_EQ(language_.text("IDCS_TOOL_NAME"), QString::fromUtf8(r.expectedName)) << r.id;
  }
}

TEST_F(LanguageTest, WithoutAnIndexTheLocaleDecidesIdAndTheDefaultNameApplies) {
  struct Row {
    const char* locale;
    int id;
    const char* file;
  };
  for (const Row& r : std::vector<Row>{{"zh_HK", 1028, "English (United States).ini"},
                                       {"zh_TW", 1028, "English (United States).ini"},
                                       {"zh_CN", 2052, "Chinese (PRC).ini"},
                                       {"ru_RU", 1049, "English (United States).ini"},
                                       {"de_DE", 1033, "English (United States).ini"}}) {
    ASSERT_TRUE(language_.loadWithLocale(-1, folder(), QString(), r.locale));  // the file is missing: still true
    EXPECT_EQ(language_.languageId(), r.id) << r.locale;
    EXPECT_TRUE(language_.languageFilePath().endsWith(QString("/language/") + r.file)) << r.locale;
    EXPECT_EQ(language_.text("IDCS_TOOL_NAME"), QString());
  }
}

TEST_F(LanguageTest, FileNamesGetTheFolderAndTheExtension) {
  put("language/fr.ini", "[text]\nIDS_X=fr\n");
  const std::vector<std::pair<const char*, const char*>> rows = {
      {"fr.ini", "/language/fr.ini"}, {"fr", "/language/fr.ini"}, {"FR.INI", "/language/FR.INI"}};
  for (const auto& [name, suffix] : rows) {
    language_.loadWithLocale(1033, folder(), name, "en_US");
    EXPECT_TRUE(language_.languageFilePath().endsWith(suffix))
        << name << " -> " << language_.languageFilePath().toStdString();
  }
  language_.loadWithLocale(1033, folder(), "fr", "en_US");
  EXPECT_EQ(language_.text("IDS_X"), "fr");
}

TEST_F(LanguageTest, TextsComeBackWholeAndUnknownKeysAreEmpty) {
  put("language/t.ini",
      "[text]\nIDS_LIST=a, b, c\nIDS_EQ=x=y\nIDS_NL=one\\ntwo\nIDS_PCT=%1 is running\n[other]\nIDS_OTHER=no\n");
  EXPECT_EQ(language_.text("IDS_LIST"), QString());  // before loading
  language_.loadWithLocale(1033, folder(), "t", "en_US");
  EXPECT_EQ(language_.text("IDS_LIST"), "a, b, c");
  EXPECT_EQ(language_.text("IDS_EQ"), "x=y");
  EXPECT_EQ(language_.text("IDS_NL"), "one\ntwo");
  EXPECT_EQ(language_.text("IDS_PCT"), "%1 is running");
  EXPECT_EQ(language_.text("IDS_OTHER"), QString());
  EXPECT_EQ(language_.text("IDS_MISSING"), QString());
  EXPECT_EQ(language_.text(""), QString());
  EXPECT_EQ(language_.text(nullptr), QString());
  language_.unload();
  EXPECT_EQ(language_.text("IDS_EQ"), QString());
}

TEST_F(LanguageTest, LanguageFolderInTheWorkingDirectoryIsFound) {
  QTemporaryDir work;
  QDir(work.path()).mkpath("language");
  testsupport::writeFile((work.path() + "/language/w.ini").toStdString(), "[text]\nIDS_W=from cwd\n");
  const QString old = QDir::currentPath();
  ASSERT_TRUE(QDir::setCurrent(work.path()));
  language_.loadWithLocale(1033, folder(), "w", "en_US");
  EXPECT_EQ(language_.text("IDS_W"), "from cwd");
  QDir::setCurrent(old);
  EXPECT_EQ(language_.resolvePath(""), QString());
  EXPECT_EQ(language_.resolvePath("/abs/x"), "/abs/x");
}

TEST_F(LanguageTest, LastFallBackIsTheProgramFolder) {
  // Neither the resource folder nor the working directory holds the file.
  QTemporaryDir work;
  const QString old = QDir::currentPath();
  ASSERT_TRUE(QDir::setCurrent(work.path()));
  const QString programFolder = QDir::cleanPath(QString::fromStdString(zyr::moduleFolder()));
  const QString name = QString("fallback_%1").arg(QCoreApplication::applicationPid());
  const QString inProgramFolder = programFolder + "/language/" + name + ".ini";
  EXPECT_EQ(language_.resolvePath("language/" + name + ".ini"), inProgramFolder);
  ASSERT_TRUE(QDir(programFolder).mkpath("language"));
  testsupport::writeFile(inProgramFolder.toStdString(), "[text]\nIDS_P=from the program folder\n");
  language_.loadWithLocale(1033, folder(), name, "en_US");
  EXPECT_EQ(language_.languageFilePath(), inProgramFolder);
  EXPECT_EQ(language_.text("IDS_P"), "from the program folder");
  QFile::remove(inProgramFolder);
  QDir::setCurrent(old);
}

TEST_F(LanguageTest, ARelativeResourceFolderIsTakenFromTheProgramFolder) {
  language_.loadWithLocale(1033, "res", QString(), "en_US");
  EXPECT_TRUE(QDir::isAbsolutePath(language_.resourceFolder()));
  EXPECT_TRUE(language_.resourceFolder().endsWith("/res"));
}

}  // namespace

namespace {

// The shipped language files: every key of one is in the other, and both load.
TEST(ShippedLanguageTest, BothLanguagesHoldTheSameKeys) {
  const QString resources = QString::fromUtf8(MOVANTA_RESOURCES_DIR);
  zyr::Language english, chinese;
  ASSERT_TRUE(english.loadWithLocale(1033, resources, QString(), "en_US"));
  ASSERT_TRUE(chinese.loadWithLocale(2052, resources, QString(), "en_US"));
  EXPECT_EQ(english.text("IDCS_WARNING"), "Warning");
  EXPECT_EQ(chinese.text("IDCS_WARNING"), QString::fromUtf8("\xe8\xad\xa6\xe5\x91\x8a"));
  const auto keysOf = [&](const QString& file) {
    QFile f(resources + "/language/" + file);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << file.toStdString();
    QStringList keys;
    for (const QByteArray& line : f.readAll().split('\n'))
      if (line.startsWith("ID")) keys << QString::fromUtf8(line.left(line.indexOf('=')));
    keys.sort();
    return keys;
  };
  QStringList englishKeys = keysOf("English (United States).ini");
  EXPECT_FALSE(englishKeys.isEmpty());
  EXPECT_EQ(englishKeys, keysOf("Chinese (PRC).ini"));
  EXPECT_EQ(englishKeys.removeDuplicates(), 0);
}

}  // namespace
