/*
 * Writes a text report when the process dies by a fatal signal or std::terminate. installCrashDump
 * works out folder, name and time offset beforehand and stores them in fixed global buffers,
 * because the signal handler must not allocate. Both crash paths go through claimReport, so one
 * thread reports while others wait for g_written; writeReport then builds the header in stack
 * buffers and adds the backtrace. Afterwards the signal or abort takes its default action. A
 * thread can report its own stack overflow only after prepareCrashDumpThread has run on it.
 */
#include "core/system/CrashDump.h"

#include <cxxabi.h>
#include <execinfo.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <exception>
#include <typeinfo>

#include "log/LogObject.h"

namespace zyr {

namespace {

constexpr int kFatalSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};
constexpr std::size_t kPathCapacity = PATH_MAX;
constexpr std::size_t kNameCapacity = 256;
constexpr int kMaxFrames = 64;
// Used for both mmap and munmap, so the two sizes stay equal.
constexpr std::size_t kAltStackSize = 64 * 1024;
// How long a second crashing thread waits for the first one's report before it ends the process.
constexpr int kConcurrentCrashWaitMs = 5000;

// Written by installCrashDump only, read by the handlers: no allocation happens after a crash.
struct DumpSettings {
  char folder[kPathCapacity];  // ends with '/'
  char name[kNameCapacity];
  long utcOffsetSeconds;  // of local time, taken at installation
};
// Guarded by g_installed: the fields are filled while the flag is false and read after it is seen
// true.
DumpSettings g_settings;
std::atomic<bool> g_installed{false};
// Becomes 1 with the first crash and is not reset, so a later crash in the same process claims
// nothing.
std::atomic<int> g_writing{0};
// Releases the waiting threads; it is set even when a debugger made the claimant skip the report.
std::atomic<bool> g_written{false};

// --- async-signal-safe text building --------------------------------------------------------

struct Text {
  // Borrowed from the caller; capacity must be at least 1 to hold the terminating zero.
  char* data;
  std::size_t capacity;
  std::size_t length = 0;
  bool overflow = false;

  void add(const char* text) {
    for (; text && *text; ++text) addChar(*text);
  }
  void addChar(char c) {
    // One byte is kept for the zero: a capacity of 4 takes three characters, and a fourth only
    // sets overflow.
    if (length + 1 < capacity)
      data[length++] = c;
    else
      overflow = true;
    data[length] = '\0';
  }
  // Digits come out lowest first and are then added in reverse. With width 3, the value 7 gives
  // "007"; a longer number is not cut. The 24 places are enough for the 20 digits of the largest
  // 64-bit value.
  void addUnsigned(unsigned long long value, int width = 0) {
    char digits[24];
    int n = 0;
    do {
      digits[n++] = static_cast<char>('0' + value % 10);
      value /= 10;
    } while (value && n < 24);
    for (int i = n; i < width; ++i) addChar('0');
    while (n) addChar(digits[--n]);
  }
  void addSigned(long long value) {
    if (value < 0) {
      addChar('-');
      // Negating value directly would overflow for the smallest long long. Adding 1 first avoids
      // that: -5 becomes 4, then 5.
      addUnsigned(static_cast<unsigned long long>(-(value + 1)) + 1);
    } else {
      addUnsigned(static_cast<unsigned long long>(value));
    }
  }
  void addHex(unsigned long long value) {
    add("0x");
    // Prints all 16 digits, leading zeros included, so 0x10 appears as 0x0000000000000010.
    for (int shift = 60; shift >= 0; shift -= 4) addChar("0123456789abcdef"[(value >> shift) & 0xF]);
  }
};

void writeAll(int fd, const char* data, std::size_t length) {
  // write may take only part of the data or be interrupted, so the loop goes on from where it
  // stopped; another error drops the rest.
  while (length > 0) {
    const ssize_t n = ::write(fd, data, length);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    data += n;
    length -= static_cast<std::size_t>(n);
  }
}

const char* signalName(int sig) {
  switch (sig) {
    case SIGSEGV:
      return "SIGSEGV";
    case SIGBUS:
      return "SIGBUS";
    case SIGILL:
      return "SIGILL";
    case SIGFPE:
      return "SIGFPE";
    case SIGABRT:
      return "SIGABRT";
    default:
      return "signal";
  }
}

// Days since 1970-01-01 to a civil date (proleptic Gregorian), without the C library's time zone lock.
void civilFromDays(long long days, int& year, int& month, int& day) {
  // Moves day 0 to 0000-03-01, so that the leap day ends the counted year, then splits the count
  // into 400-year eras of 146097 days. For day 0 of 1970: 719468 gives era 4 and doe 135080, then
  // yoe 369, doy 306 and mp 10. That makes day 1, month 1 and, as January belongs to the next
  // civil year, 369 + 1600 + 1 = 1970.
  days += 719468;
  const long long era = (days >= 0 ? days : days - 146096) / 146097;
  const long long doe = days - era * 146097;
  const long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const long long mp = (5 * doy + 2) / 153;
  day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  year = static_cast<int>(yoe + era * 400 + (month <= 2 ? 1 : 0));
}

// "<name>.<pid>.<yyyymmddHHMMSS>.<mmm>.dmp" appended to out.
void addFileName(Text& out) {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  const long long local = static_cast<long long>(now.tv_sec) + g_settings.utcOffsetSeconds;
  long long days = local / 86400;
  long long seconds = local % 86400;
  // Division rounds toward zero, so a time before 1970 leaves a negative remainder: -1 gives day 0
  // and second -1, corrected here to day -1 and second 86399.
  if (seconds < 0) {
    seconds += 86400;
    --days;
  }
  int year = 0, month = 0, day = 0;
  civilFromDays(days, year, month, day);
  out.add(g_settings.name);
  out.addChar('.');
  out.addSigned(::getpid());
  out.addChar('.');
  out.addUnsigned(static_cast<unsigned>(year), 4);
  out.addUnsigned(static_cast<unsigned>(month), 2);
  out.addUnsigned(static_cast<unsigned>(day), 2);
  out.addUnsigned(static_cast<unsigned long long>(seconds / 3600), 2);
  out.addUnsigned(static_cast<unsigned long long>(seconds / 60 % 60), 2);
  out.addUnsigned(static_cast<unsigned long long>(seconds % 60), 2);
  out.addChar('.');
  out.addUnsigned(static_cast<unsigned long long>(now.tv_nsec / 1000000), 3);
  out.add(".dmp");
}

// Makes every missing part of the folder path.
void makeFolders(const char* folder) {
  char path[kPathCapacity];
  std::size_t i = 0;
  for (; folder[i] && i + 1 < sizeof path; ++i) {
    path[i] = folder[i];
    // Cuts the path at each slash for one mkdir: "/a/b/" makes "/a", then "/a/b". The root itself
    // is skipped. Results are ignored because existing folders fail too; a folder that is really
    // missing makes the later open fail.
    if (folder[i] == '/' && i > 0) {
      path[i] = '\0';
      ::mkdir(path, 0700);
      path[i] = '/';
    }
  }
  path[i] = '\0';
  if (i > 0) ::mkdir(path, 0700);
}

// A debugger that traces the process handles the crash itself.
bool underDebugger() {
  const int fd = ::open("/proc/self/status", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  char buffer[4096];
  ssize_t total = 0;
  for (;;) {
    // Reads until the end or a full buffer, keeping one byte for the zero that strstr needs.
    const ssize_t n = ::read(fd, buffer + total, sizeof buffer - 1 - static_cast<std::size_t>(total));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    total += n;
    if (static_cast<std::size_t>(total) >= sizeof buffer - 1) break;
  }
  ::close(fd);
  buffer[total] = '\0';
  const char* field = std::strstr(buffer, "TracerPid:");
  if (!field) return false;
  field += std::strlen("TracerPid:");
  while (*field == ' ' || *field == '\t') ++field;
  // The field is 0 when nothing traces the process, so a first digit from 1 to 9 means a tracer.
  return *field >= '1' && *field <= '9';
}

bool writeReport(const char* reason, int sig, const siginfo_t* info, const void* faultAddress) {
  // The acquire pairs with the release in installCrashDump, making the filled settings visible
  // here.
  if (!g_installed.load(std::memory_order_acquire)) return false;
  makeFolders(g_settings.folder);

  char pathBuffer[kPathCapacity];
  Text path{pathBuffer, sizeof pathBuffer};
  path.add(g_settings.folder);
  addFileName(path);
  // A cut path would name some other file, so no report is written at all.
  if (path.overflow) return false;

  // O_NOFOLLOW makes the open fail if the last path part is a symbolic link.
  const int fd = ::open(pathBuffer, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return false;
  ::fchmod(fd, 0600);  // a file that existed keeps its old mode otherwise

  char lineBuffer[1024];
  // Text past 1023 characters is dropped; the reason from terminateHandler, at most 511, leaves
  // room for the other lines.
  Text report{lineBuffer, sizeof lineBuffer};
  report.add("Movanta crash report\n");
  if (sig > 0) {
    report.add("signal: ");
    report.addSigned(sig);
    report.add(" (");
    report.add(signalName(sig));
    report.add(")\n");
  }
  if (info) {
    report.add("code: ");
    report.addSigned(info->si_code);
    report.add("\n");
  }
  // The address field of siginfo has a meaning for these four signals only; for SIGABRT the same
  // storage holds other data.
  if (sig == SIGSEGV || sig == SIGBUS || sig == SIGILL || sig == SIGFPE) {
    report.add("address: ");
    report.addHex(reinterpret_cast<unsigned long long>(faultAddress));
    report.add("\n");
  }
  if (reason && *reason) {
    report.add("reason: ");
    report.add(reason);
    report.add("\n");
  }
  report.add("process: ");
  report.addSigned(::getpid());
  report.add("\nthread: ");
  report.addSigned(static_cast<long long>(::syscall(SYS_gettid)));
  report.add("\nbacktrace:\n");
  // The header goes out before the stack is walked, so it survives if a damaged stack makes
  // backtrace fault.
  writeAll(fd, report.data, report.length);

  void* frames[kMaxFrames];
  const int count = ::backtrace(frames, kMaxFrames);
  ::backtrace_symbols_fd(frames, count, fd);
  ::fsync(fd);
  ::close(fd);
  return true;
}

void sleepMs(int ms) {
  timespec pause{ms / 1000, (ms % 1000) * 1000000L};
  // nanosleep stores the time left in pause, so an interrupted sleep resumes instead of starting
  // over.
  while (::nanosleep(&pause, &pause) != 0 && errno == EINTR) {
  }
}

// One report per process: a second crashing thread waits for the first report, then dies with it.
bool claimReport() {
  // exchange returns 0 to exactly one caller, even when threads crash at the same moment.
  if (g_writing.exchange(1) == 0) return true;
  for (int waited = 0; waited < kConcurrentCrashWaitMs && !g_written.load(); waited += 10) sleepMs(10);
  return false;
}

void resetToDefault(int sig) {
  struct sigaction action;
  std::memset(&action, 0, sizeof action);
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  ::sigaction(sig, &action, nullptr);
}

void fatalSignalHandler(int sig, siginfo_t* info, void*) {
  const int savedErrno = errno;
  if (claimReport()) {
    // Under a debugger the claim is still made and finished, so other crashing threads do not sit
    // out the full wait.
    if (!underDebugger()) writeReport(nullptr, sig, info, info ? info->si_addr : nullptr);
    g_written.store(true);
  }
  resetToDefault(sig);
  // The signal is blocked while this handler runs: it is delivered, with the default action and
  // its core dump, as soon as the handler returns. A fault would also recur on the same instruction.
  ::raise(sig);
  errno = savedErrno;
}

// Runs without a signal: the exception text may be looked up with the ordinary library.
[[noreturn]] void terminateHandler() {
  // Stays as it is when terminate was called with no exception in flight, such as for destroying a
  // joinable thread.
  char reason[512] = "terminate called without an active exception";
  if (const std::exception_ptr current = std::current_exception()) {
    const char* type = nullptr;
    char* demangled = nullptr;
    if (const std::type_info* info = abi::__cxa_current_exception_type()) {
      int status = 0;
      // The demangled name is allocated with malloc and freed below, once the text has been
      // copied; on failure the raw name serves.
      demangled = abi::__cxa_demangle(info->name(), nullptr, nullptr, &status);
      type = demangled ? demangled : info->name();
    }
    const char* what = "";
    try {
      // Rethrowing is the way to reach what() from an exception_ptr. The pointer remains valid
      // after the catch because current still holds the exception; other types leave the text
      // empty.
      std::rethrow_exception(current);
    } catch (const std::exception& e) {
      what = e.what();
    } catch (...) {
    }
    Text text{reason, sizeof reason};
    text.add("terminate called after throwing ");
    text.add(type ? type : "an exception");
    if (*what) {
      text.add(": ");
      text.add(what);
    }
    std::free(demangled);
  }
  if (claimReport()) {
    if (!underDebugger()) writeReport(reason, 0, nullptr, nullptr);
    g_written.store(true);
  }
  // Outside a signal the log's own lock may be taken: the progress lines of the last moments join
  // the report.
  GetLogInstance()->flush();
  // The abort that follows already has its report.
  resetToDefault(SIGABRT);
  std::abort();
}

void copyInto(char* buffer, std::size_t capacity, const std::string& text) {
  // Longer text is cut to capacity - 1 bytes to leave room for the zero.
  const std::size_t n = std::min(text.size(), capacity - 1);
  std::memcpy(buffer, text.data(), n);
  buffer[n] = '\0';
}

std::string executablePath() {
  char buffer[kPathCapacity];
  // readlink adds no terminating zero, so the string is built from the returned length.
  const ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  return n > 0 ? std::string(buffer, static_cast<std::size_t>(n)) : std::string();
}

struct AltStack {
  void* memory = nullptr;
  ~AltStack() {
    if (!memory) return;
    stack_t off;
    std::memset(&off, 0, sizeof off);
    // Runs at thread exit. The stack is switched off before it is unmapped, or the kernel would
    // keep pointing at freed memory.
    off.ss_flags = SS_DISABLE;
    ::sigaltstack(&off, nullptr);
    ::munmap(memory, kAltStackSize);
  }
};

}  // namespace

bool prepareCrashDumpThread() {
  thread_local AltStack stack;
  // A repeated call on the same thread keeps the stack it already has.
  if (stack.memory) return true;
  void* memory = ::mmap(nullptr, kAltStackSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (memory == MAP_FAILED) return false;
  stack_t alt;
  std::memset(&alt, 0, sizeof alt);
  alt.ss_sp = memory;
  alt.ss_size = kAltStackSize;
  if (::sigaltstack(&alt, nullptr) != 0) {
    ::munmap(memory, kAltStackSize);
    return false;
  }
  // Recorded only once the stack is in use, so the destructor never undoes one that was not
  // installed.
  stack.memory = memory;
  return true;
}

bool installCrashDump(const std::string& dumpName, const std::string& dumpDir) {
  const std::string exe = executablePath();
  const std::size_t slash = exe.rfind('/');
  // With both arguments empty, an executable at "/opt/app/tool.bin" gives the folder "/opt/app/"
  // and the name "tool".
  std::string folder = dumpDir.empty() ? (slash == std::string::npos ? std::string("./") : exe.substr(0, slash + 1))
                                       : LogObject::expandFolder(dumpDir);
  if (folder.empty()) folder = "./";
  if (folder.back() != '/') folder += '/';
  std::string name = dumpName;
  if (name.empty()) {
    name = slash == std::string::npos ? exe : exe.substr(slash + 1);
    name = name.substr(0, name.find('.'));
    if (name.empty()) name = "crash";
  }

  // The offset is taken here because localtime_r may lock and read time zone files, which a signal
  // handler must not do. A later daylight-saving change is not followed.
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);

  // While the settings are being replaced, a crash on this thread finds the flag false and writes
  // no report with half-copied names.
  g_installed.store(false, std::memory_order_release);
  copyInto(g_settings.folder, sizeof g_settings.folder, folder);
  copyInto(g_settings.name, sizeof g_settings.name, name);
  g_settings.utcOffsetSeconds = local.tm_gmtoff;
  g_installed.store(true, std::memory_order_release);

  // backtrace() loads its unwinder on first use; do that now, not inside a signal handler.
  void* frames[2];
  ::backtrace(frames, 2);

  prepareCrashDumpThread();
  struct sigaction action;
  std::memset(&action, 0, sizeof action);
  action.sa_sigaction = fatalSignalHandler;
  // SA_ONSTACK runs the handler on the thread's alternate stack where there is one; without it, a
  // stack overflow would leave no room for the handler.
  action.sa_flags = SA_SIGINFO | SA_ONSTACK;
  sigemptyset(&action.sa_mask);
  bool ok = true;
  // sigaction comes before "&& ok", so one failure does not keep the remaining signals from
  // getting their handler.
  for (const int sig : kFatalSignals) ok = ::sigaction(sig, &action, nullptr) == 0 && ok;
  std::set_terminate(terminateHandler);
  return ok;
}

std::string crashDumpFolder() { return g_installed.load() ? std::string(g_settings.folder) : std::string(); }

std::string crashDumpName() { return g_installed.load() ? std::string(g_settings.name) : std::string(); }

// Makes no claim, so a crash after this call can still write its own report. Returns false before
// installCrashDump has run.
bool writeCrashDump(const char* reason) { return writeReport(reason, 0, nullptr, nullptr); }

}  // namespace zyr
