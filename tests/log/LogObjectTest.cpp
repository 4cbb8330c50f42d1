#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <chrono>
#include <cstdlib>
#include <regex>
#include <thread>
#include <vector>

#include "TestSupport.h"
#include "log/LogObject.h"

namespace {

struct FunctionNameRow {
  const char* pretty;
  const char* expected;
};

class FunctionNameTest : public ::testing::TestWithParam<FunctionNameRow> {};

TEST_P(FunctionNameTest, KeepsClassAndMethod) {
  EXPECT_EQ(LogObject::functionName(GetParam().pretty), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, FunctionNameTest,
    ::testing::Values(FunctionNameRow{"int main(int, char**)", "main"},
                      FunctionNameRow{"virtual void UpgradeTask::run()", "UpgradeTask::run"},
                      FunctionNameRow{"bool zyr::DeviceManager::start(const string&) const", "DeviceManager::start"},
                      FunctionNameRow{"void zyr::LockedList<T>::removeIf(P, A, unsigned int) [with T = int]",
                                      "LockedList<T>::removeIf"},
                      FunctionNameRow{"zyr::MessageThread::start()::<lambda()>", "MessageThread::start"},
                      FunctionNameRow{"static std::map<int, std::string> a::B::table(std::pair<int, int>)", "B::table"},
                      FunctionNameRow{"void Foo::operator()(int)", "Foo::operator()"}));

TEST(LogObjectTest, ExpandsLocalAppDataToTheXdgDataFolder) {
  setenv("XDG_DATA_HOME", "/tmp/movanta-xdg", 1);
  EXPECT_EQ(LogObject::expandFolder("%LOCALAPPDATA%\\ZYR\\Movanta Log\\"), "/tmp/movanta-xdg/ZYR/Movanta Log/");
  setenv("MOVANTA_TEST_VAR", "x", 1);
  EXPECT_EQ(LogObject::expandFolder("a\\%MOVANTA_TEST_VAR%\\%UNSET_NAME_Q%"), "a/x/%UNSET_NAME_Q%");
  EXPECT_EQ(LogObject::expandFolder("50%"), "50%");
}

TEST(LogObjectTest, WritesOnlyAdmittedLevelsWithTimeThreadAndPlace) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  LogObject log;
  ASSERT_TRUE(log.setLogFolder(dir.path().toStdString() + "/sub/"));
  log.setThreshold(2);
  EXPECT_FALSE(log.admits(1));
  log.write("/src/device/DeviceApi.cpp", 42, 1, "void DeviceApi::send()", "hidden %d", 1);
  log.write("/src/device/DeviceApi.cpp", 43, 2, "void DeviceApi::send()", "shown %s %d", "x", 7);
  log.flush();
  const std::string text = testsupport::readFile(log.logFile());
  EXPECT_EQ(text.find("hidden"), std::string::npos);
  const std::regex line(
      R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3} \[\d+\] L2 DeviceApi\.cpp:43 DeviceApi::send: shown x 7)");
  EXPECT_TRUE(std::regex_search(text, line)) << text;
}

TEST(LogObjectTest, KeepsLongTextsAndBracesWhole) {
  QTemporaryDir dir;
  LogObject log;
  ASSERT_TRUE(log.setLogFolder(dir.path().toStdString()));
  const std::string big(5000, 'q');
  log.write("f.cpp", 1, 1, "void f()", "%s {} {0}", big.c_str());
  log.flush();
  EXPECT_NE(testsupport::readFile(log.logFile()).find(big + " {} {0}"), std::string::npos);
}

TEST(LogObjectTest, RecordsFromManyThreadsAreAllWritten) {
  QTemporaryDir dir;
  LogObject log;
  ASSERT_TRUE(log.setLogFolder(dir.path().toStdString()));
  std::atomic<int> heard{0};
  log.setListener([&](int, const std::string&) { ++heard; });
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t)
    threads.emplace_back([&log, t] {
      for (int i = 0; i < 200; ++i) log.write("f.cpp", t, 1, "void f()", "t%d i%d", t, i);
    });
  for (auto& th : threads) th.join();
  log.flush();
  EXPECT_EQ(heard.load(), 1600);
  const std::string text = testsupport::readFile(log.logFile());
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1600);
}

// A failure line is on disk once its write returns, before any flush; a progress line is there once
// the periodic flush has come round, without anyone asking for it.
TEST(LogObjectTest, FailuresReachTheFileAtOnceAndProgressWithinThePeriod) {
  QTemporaryDir dir;
  LogObject log;
  ASSERT_TRUE(log.setLogFolder(dir.path().toStdString()));
  log.write("f.cpp", 1, 1, "void f()", "progress one");
  log.write("f.cpp", 2, 2, "void f()", "failure two");
  const std::string text = testsupport::readFile(log.logFile());
  EXPECT_NE(text.find("failure two"), std::string::npos) << text;
  EXPECT_NE(text.find("progress one"), std::string::npos) << "written out with the failure after it";

  log.write("f.cpp", 3, 1, "void f()", "progress three");
  // Bounded well past the period, so that a loaded machine does not fail it.
  const auto until = std::chrono::steady_clock::now() + 20 * LogObject::kFlushPeriod;
  bool seen = false;
  while (!seen && std::chrono::steady_clock::now() < until) {
    seen = testsupport::readFile(log.logFile()).find("progress three") != std::string::npos;
    if (!seen) std::this_thread::yield();
  }
  EXPECT_TRUE(seen);
}

mode_t modeOf(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 0777 : 0;
}

// The log names devices by MAC, address and model: no other user may read it.
TEST(LogObjectTest, FolderAndFilesAreTheOwnersOnly) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  // A folder and a run left readable by others, as an earlier version made them.
  const std::string folder = dir.path().toStdString() + "/Log";
  ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
  ASSERT_EQ(::chmod(folder.c_str(), 0755), 0);
  const std::string old = folder + "/Movanta_20200101_000000_000_1.log";
  testsupport::writeFile(old, "00:16:5E:00:10:01 192.168.1.64\n");
  ASSERT_EQ(::chmod(old.c_str(), 0644), 0);

  LogObject log;
  ASSERT_TRUE(log.setLogFolder(folder));
  EXPECT_EQ(modeOf(folder), 0700u);
  EXPECT_EQ(modeOf(old), 0600u);
  EXPECT_EQ(modeOf(log.logFile()), 0600u);
  // The files the log rotates into are as private as the first.
  const std::string line(4000, 'm');
  for (int i = 0; i < 2700; ++i) log.write("f.cpp", 1, 1, "void f()", "%s", line.c_str());
  log.flush();
  const std::string rotated = log.logFile().substr(0, log.logFile().size() - 4) + ".1.log";
  ASSERT_TRUE(QFileInfo::exists(QString::fromStdString(rotated)));
  EXPECT_EQ(modeOf(rotated), 0600u);
  EXPECT_EQ(modeOf(log.logFile()), 0600u);

  // A new folder is made private too.
  LogObject fresh;
  ASSERT_TRUE(fresh.setLogFolder(dir.path().toStdString() + "/new/sub"));
  EXPECT_EQ(modeOf(dir.path().toStdString() + "/new/sub"), 0700u);
  EXPECT_EQ(modeOf(fresh.logFile()), 0600u);
}

TEST(LogObjectTest, RefusesAFolderThatCannotBeMade) {
  QTemporaryDir dir;
  testsupport::writeFile(dir.path().toStdString() + "/file", "x");
  LogObject log;
  EXPECT_FALSE(log.setLogFolder(dir.path().toStdString() + "/file/sub"));
  log.write("f.cpp", 1, 1, "void f()", "nowhere");  // no folder: nothing written, no crash
}

}  // namespace
