/*
 * Lets forked children crash in different ways and checks from the parent that each leaves one
 * report and still ends as it should. runChild forks, installs the handlers, runs the given body
 * and returns the pid with the wait status. reportsOf then looks for files carrying that pid,
 * which keeps reports of other children out of the count. A child that fails to install or whose
 * body returns exits with 90 or 91, which the callers' status checks reject.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QTemporaryDir>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <regex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "TestSupport.h"
#include "core/system/CrashDump.h"

namespace {

namespace fs = std::filesystem;

// --- ways to die -------------------------------------------------------------------------------

void writeToProtectedPage() {
  // The page is mapped but allows no access, so the fault is a permission error, code 2 in the
  // expected report, and not the code 1 of an unmapped address.
  void* page = mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  *static_cast<volatile int*>(page) = 1;
}

void readPastTheEndOfAMappedFile() {
  char name[] = "/tmp/movanta_bus_XXXXXX";
  const int fd = mkstemp(name);
  // Unlinking at once leaves no file behind when the child dies; the descriptor keeps the file
  // usable. The file is empty, so the mapping succeeds but reading it lies past the end and raises
  // SIGBUS.
  unlink(name);
  void* map = mmap(nullptr, 4096, PROT_READ, MAP_SHARED, fd, 0);
  (void)*static_cast<volatile char*>(map);
}

// The trap ends in SIGILL on x86; other processors may deliver a different signal, and the table
// expects SIGILL.
void illegalInstruction() { __builtin_trap(); }

void floatingPointSignal() { raise(SIGFPE); }

void abortProcess() { std::abort(); }

void throwRuntimeError() { throw std::runtime_error("boom from the test"); }
// An exception leaving a noexcept function calls std::terminate, so the process ends by SIGABRT
// and the report can name the exception's type and text.
void throwThroughNoexcept() noexcept { throwRuntimeError(); }

volatile int g_depth = 0;
// The volatile frame is read after the inner call, which keeps the recursion from becoming a loop
// that uses no stack. At 512 bytes or more per call, a stack of 8 MiB lasts at most 16384 calls,
// long before depth could overflow.
int recurseForever(int depth) {
  volatile char frame[512];
  frame[0] = static_cast<char>(depth);
  g_depth = depth;
  if (depth < 0) return 0;
  return recurseForever(depth + 1) + frame[0];
}
void overflowTheStack() { recurseForever(0); }

void overflowOnAThread() {
  std::thread worker([] {
    // An alternate signal stack belongs to a single thread and a handler cannot run on an
    // exhausted one, so the worker makes this call before it recurses.
    zyr::prepareCrashDumpThread();
    recurseForever(0);
  });
  worker.join();
}

// --- the parent's side -------------------------------------------------------------------------

struct ChildResult {
  pid_t pid = -1;
  // The raw word from waitpid, to be read with WIFSIGNALED, WIFEXITED and their companions.
  int status = 0;
};

// Runs body in a child that installs the crash handlers with the given name and folder.
ChildResult runChild(const std::string& name, const std::string& folder, void (*body)()) {
  ChildResult result;
  result.pid = fork();
  if (result.pid == 0) {
    const rlimit noCore{0, 0};
    setrlimit(RLIMIT_CORE, &noCore);  // the system's core handling runs, but leaves no file here
    // _exit skips the exit handlers and the flushing of output buffers inherited from the parent,
    // which would otherwise print the test output twice.
    if (!zyr::installCrashDump(name, folder)) _exit(90);
    body();
    _exit(91);
  }
  // The child ends on its own; a hang fails after the limit.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  // With WNOHANG, 0 means that the child still runs, so the loop can watch the deadline. After a
  // kill the second waitpid collects the child, and the status then shows SIGKILL.
  while (waitpid(result.pid, &result.status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      kill(result.pid, SIGKILL);
      waitpid(result.pid, &result.status, 0);
      ADD_FAILURE() << "child did not end";
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return result;
}

std::string today(int offsetSeconds = 0) {
  const std::time_t now = std::time(nullptr) + offsetSeconds;
  std::tm local{};
  localtime_r(&now, &local);
  char text[16];
  std::strftime(text, sizeof text, "%Y%m%d", &local);
  return text;
}

// The report files of a child in the folder.
std::vector<fs::path> reportsOf(const fs::path& folder, const std::string& name, pid_t pid) {
  std::vector<fs::path> found;
  // The name goes into the expression as it stands, so it must hold no special characters. The 14
  // digits of the time are split so that the first group is the day alone.
  const std::regex pattern(name + "\\." + std::to_string(pid) + "\\.(\\d{8})(\\d{6})\\.(\\d{3})\\.dmp");
  std::error_code ec;
  // With the error code, a missing folder yields an empty list instead of an exception, and the
  // caller's size check reports it.
  for (const auto& entry : fs::directory_iterator(folder, ec)) {
    std::smatch match;
    const std::string file = entry.path().filename().string();
    if (!std::regex_match(file, match, pattern)) continue;
    const std::string day = match[1];
    // A report written at 23:59:59 may be checked at 00:00:01, so the day of one minute ago counts
    // too.
    EXPECT_TRUE(day == today() || day == today(-60)) << file;
    found.push_back(entry.path());
  }
  return found;
}

struct CrashRow {
  const char* label;
  void (*crash)();
  int signal;
  const char* expected;  // a line of the report
};

class CrashDumpTest : public ::testing::TestWithParam<CrashRow> {
 protected:
  QTemporaryDir dir_;
};

TEST_P(CrashDumpTest, ChildLeavesAReportAndStillDiesByItsSignal) {
  const CrashRow& row = GetParam();
  ASSERT_TRUE(dir_.isValid());
  // Neither of the two last levels exists yet, so the child has to create both, one of them with
  // spaces in its name.
  const fs::path folder = fs::path(dir_.path().toStdString()) / "made" / "on first crash";
  const ChildResult child = runChild("tool", folder.string(), row.crash);
  ASSERT_TRUE(WIFSIGNALED(child.status)) << "exit status " << child.status;
  EXPECT_EQ(WTERMSIG(child.status), row.signal);

  const std::vector<fs::path> reports = reportsOf(folder, "tool", child.pid);
  ASSERT_EQ(reports.size(), 1u);
  struct stat info {};
  ASSERT_EQ(stat(reports[0].c_str(), &info), 0);
  // The mask removes the file type bits; only the owner may read and write a report.
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  const std::string report = testsupport::readFile(reports[0].string());
  EXPECT_NE(report.find(row.expected), std::string::npos) << report;
  // The line feed is part of the search, so pid 123 does not match a report of pid 1234.
  EXPECT_NE(report.find("process: " + std::to_string(child.pid) + "\n"), std::string::npos) << report;
  const std::size_t backtrace = report.find("backtrace:\n");
  ASSERT_NE(backtrace, std::string::npos) << report;
  // The heading takes 11 characters, so passing the limit of 20 means that at least 10 characters
  // of frames follow.
  EXPECT_GT(report.size(), backtrace + 20) << "no frames";
}

INSTANTIATE_TEST_SUITE_P(
    Signals, CrashDumpTest,
    ::testing::Values(CrashRow{"segv", writeToProtectedPage, SIGSEGV, "signal: 11 (SIGSEGV)\ncode: 2\naddress: 0x"},
                      CrashRow{"bus", readPastTheEndOfAMappedFile, SIGBUS, "signal: 7 (SIGBUS)\n"},
                      CrashRow{"ill", illegalInstruction, SIGILL, "signal: 4 (SIGILL)\n"},
                      CrashRow{"fpe", floatingPointSignal, SIGFPE, "signal: 8 (SIGFPE)\n"},
                      CrashRow{"abort", abortProcess, SIGABRT, "signal: 6 (SIGABRT)\n"},
                      CrashRow{"terminate", throwThroughNoexcept, SIGABRT,
                               "reason: terminate called after throwing std::runtime_error: boom from the test\n"},
                      CrashRow{"stack", overflowTheStack, SIGSEGV, "signal: 11 (SIGSEGV)\n"},
                      CrashRow{"threadStack", overflowOnAThread, SIGSEGV, "signal: 11 (SIGSEGV)\n"}),
    [](const ::testing::TestParamInfo<CrashRow>& row) { return std::string(row.param.label); });

TEST(CrashDumpFolderTest, LocalAppDataIsTheXdgDataFolderAndIsMadeOnTheFirstCrash) {
  const char* data = std::getenv("XDG_DATA_HOME");
  ASSERT_NE(data, nullptr);
  const fs::path folder = fs::path(data) / "ZYR" / "Movanta Dump";
  std::error_code ec;
  // Clearing the folder first means that the child must have made whatever is found there. The
  // error code keeps a missing folder from throwing.
  fs::remove_all(folder, ec);
  const ChildResult child = runChild("", "%LOCALAPPDATA%\\ZYR\\Movanta Dump\\", abortProcess);
  ASSERT_TRUE(WIFSIGNALED(child.status));
  EXPECT_EQ(WTERMSIG(child.status), SIGABRT);
  // An empty name is the executable's name up to its first dot.
  EXPECT_EQ(reportsOf(folder, "test_core_crashdump", child.pid).size(), 1u);
  fs::remove_all(folder, ec);
}

TEST(CrashDumpFolderTest, WithoutAFolderTheReportGoesBesideTheExecutable) {
  const fs::path exe = fs::read_symlink("/proc/self/exe");
  const ChildResult child = runChild("beside", "", abortProcess);
  ASSERT_TRUE(WIFSIGNALED(child.status));
  const std::vector<fs::path> reports = reportsOf(exe.parent_path(), "beside", child.pid);
  EXPECT_EQ(reports.size(), 1u);
  // This folder is not temporary, so the reports are removed by hand.
  for (const fs::path& report : reports) fs::remove(report);
}

TEST(CrashDumpFolderTest, ReportOnRequestLeavesTheProcessRunning) {
  QTemporaryDir dir;
  // runChild takes a plain function pointer, so this lambda can capture nothing. Exit codes carry
  // the outcome, because a failed expectation inside the child would not reach the parent's
  // results.
  const ChildResult child = runChild("asked", dir.path().toStdString(), [] {
    if (!zyr::writeCrashDump("asked by the test")) _exit(3);
    if (zyr::crashDumpName() != "asked" || zyr::crashDumpFolder().back() != '/') _exit(4);
    _exit(0);
  });
  ASSERT_TRUE(WIFEXITED(child.status));
  EXPECT_EQ(WEXITSTATUS(child.status), 0);
  const std::vector<fs::path> reports = reportsOf(dir.path().toStdString(), "asked", child.pid);
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_NE(testsupport::readFile(reports[0].string()).find("reason: asked by the test\n"), std::string::npos);
}

}  // namespace
