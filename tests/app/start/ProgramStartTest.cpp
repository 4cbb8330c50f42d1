// Program start: the settings it reads, one program per application id, and the warning of a
// second start.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QTemporaryDir>
#include <optional>

#include "TestSupport.h"
#include "app/Movanta.h"
#include "app/start/ProgramStart.h"
#include "app/start/SingleInstance.h"
#include "core/text/IniFile.h"
#include "core/text/Language.h"

namespace {

struct SettingsRow {
  const char* profile;
  StartSettings expected;
};

TEST(ProgramStartTest, SettingsAreReadWithTheirDefaults) {
  const std::vector<SettingsRow> rows = {
      {"", {"Movanta", "", -1, ""}},
      {"[CONFIG]\nAppId=Other\nResourceFolder=/opt/res\nLanguageId=2052\nLanguageFile=zh.ini\n",
       {"Other", "/opt/res", 2052, "zh.ini"}},
      {"[CONFIG]\nLanguageId=0x409\n", {"Movanta", "", 1033, ""}},
      {"[CONFIG]\nAppId=\n", {"Movanta", "", -1, ""}},
  };
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  for (const SettingsRow& row : rows) {
    const std::string path = dir.filePath("app.ini").toStdString();
    testsupport::writeFile(path, row.profile);
    const StartSettings s = StartSettings::fromProfile(zyr::IniFile(path));
    EXPECT_EQ(s.appId, row.expected.appId) << row.profile;
    EXPECT_EQ(s.resourceFolder, row.expected.resourceFolder) << row.profile;
    EXPECT_EQ(s.languageId, row.expected.languageId) << row.profile;
    EXPECT_EQ(s.languageFile, row.expected.languageFile) << row.profile;
  }
}

TEST(SingleInstanceTest, OneHolderPerIdAndAnotherIdRunsBesideIt) {
  const QString id = QStringLiteral("movanta-test-%1").arg(QCoreApplication::applicationPid());
  SingleInstance first(id);
  ASSERT_TRUE(first.tryAcquire());
  EXPECT_TRUE(first.tryAcquire()) << "the holder keeps its id";
  SingleInstance second(id);
  EXPECT_FALSE(second.tryAcquire());
  SingleInstance other(id + QStringLiteral("-other"));
  EXPECT_TRUE(other.tryAcquire());
  EXPECT_NE(SingleInstance::lockPathFor(id), SingleInstance::lockPathFor(id + QStringLiteral("-other")));
}

// The lock goes into the user's runtime folder, which no other account can write to; a folder
// that is not the user's alone is passed over for the temporary folder.
TEST(SingleInstanceTest, TheLockLivesInTheUsersOwnRuntimeFolder) {
  const QByteArray saved = qgetenv("XDG_RUNTIME_DIR");
  const bool hadRuntime = qEnvironmentVariableIsSet("XDG_RUNTIME_DIR");
  QTemporaryDir runtime;
  ASSERT_TRUE(runtime.isValid());
  struct Row {
    const char* what;
    QFileDevice::Permissions permissions;
    bool used;
  };
  const std::vector<Row> rows = {
      {"private", QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner, true},
      {"open to the group", QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                                QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup,
       false},
      {"open to all", QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                          QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther,
       false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    ASSERT_TRUE(QFile::setPermissions(runtime.path(), row.permissions));
    qputenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit());
    EXPECT_EQ(SingleInstance::lockFolder(), row.used ? runtime.path() : QDir::tempPath());
  }
  QFile::setPermissions(runtime.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  qputenv("XDG_RUNTIME_DIR", runtime.filePath(QStringLiteral("missing")).toLocal8Bit());
  EXPECT_EQ(SingleInstance::lockFolder(), QDir::tempPath()) << "a folder that is not there";
  qunsetenv("XDG_RUNTIME_DIR");
  EXPECT_EQ(SingleInstance::lockFolder(), QDir::tempPath());
  qputenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit());
  const QString id = QStringLiteral("movanta-runtime-%1").arg(QCoreApplication::applicationPid());
  EXPECT_TRUE(SingleInstance::lockPathFor(id).startsWith(runtime.path() + QLatin1Char('/')));
  {
    SingleInstance instance(id);
    EXPECT_TRUE(instance.tryAcquire());
    EXPECT_TRUE(QFile::exists(SingleInstance::lockPathFor(id)));
  }
  if (hadRuntime) {
    qputenv("XDG_RUNTIME_DIR", saved);
  } else {
    qunsetenv("XDG_RUNTIME_DIR");
  }
}

TEST(SingleInstanceTest, ALockLeftByAProgramThatDiedIsTakenOver) {
  const QString id = QStringLiteral("movanta-stale-%1").arg(QCoreApplication::applicationPid());
  const QString path = SingleInstance::lockPathFor(id);
  // A lock file in QLockFile's form whose process is gone (no such pid).
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
  file.write("2147483646\n" + QCoreApplication::applicationName().toUtf8() + "\n" +
             QSysInfo::machineHostName().toUtf8() + "\n");
  file.close();
  SingleInstance instance(id);
  EXPECT_TRUE(instance.tryAcquire());
}

TEST(ProgramStartTest, ASecondStartWarnsAndEndsWithMinusOne) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  StartSettings settings;
  settings.appId = "movanta-second-" + std::to_string(QCoreApplication::applicationPid());
  settings.resourceFolder = MOVANTA_RESOURCES_DIR;
  settings.languageId = zyr::Language::kEnglish;

  QStringList shown;
  Movanta::setMessageSink([&](QWidget*, const QString&, const QString& title, const QString& text, bool) {
    shown << title + QStringLiteral(": ") + text;
    return 0;
  });
  std::optional<SingleInstance> running(std::in_place, QString::fromStdString(settings.appId));
  ASSERT_TRUE(running->tryAcquire());
  bool ran = false;
  EXPECT_EQ(startInstance(settings,
                          [&] {
                            ran = true;
                            return 0;
                          }),
            -1);
  EXPECT_FALSE(ran) << "nothing is built beside a running program";
  EXPECT_EQ(shown, QStringList{QStringLiteral("Movanta: Movanta is already running.")});

  // Once the first one ends, a start runs normally.
  running.reset();
  shown.clear();
  EXPECT_EQ(startInstance(settings,
                          [&] {
                            ran = true;
                            return 7;
                          }),
            7);
  EXPECT_TRUE(ran);
  EXPECT_TRUE(shown.isEmpty());
  Movanta::setMessageSink(nullptr);
}

}  // namespace
