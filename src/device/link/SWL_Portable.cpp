/*
 * Wraps thread start and stop, sleeping, error tracing and clock conversions for the link code.
 * The running flag is shared between the controlling thread and a thread procedure that polls it:
 * start raises it, stop lowers it and then joins.
 */
#include "device/link/SWL_Portable.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <system_error>

#include "core/system/CrashDump.h"

namespace {

// 1601-01-01 to 1970-01-01 in 100-ns units.
constexpr uint64_t kFileTimeEpochOffset = 0x19DB1DED53E8000ULL;
constexpr uint32_t kMinimumSleepMs = 10;

}  // namespace

SWL_ThreadHandle SWL_StartThread(SWL_ThreadProc proc, void* argument, std::atomic<uint8_t>* running) {
  // Raised before the thread starts, so a procedure that loops on the flag can't find it still 0
  // and quit at once.
  if (running) running->store(1);
  try {
    return std::make_unique<std::thread>([proc, argument] {
      zyr::prepareCrashDumpThread();
      proc(argument);
    });
  } catch (const std::system_error&) {
    if (running) running->store(0);
    return nullptr;
  }
}

void SWL_StopThread(SWL_ThreadHandle& slot, std::atomic<uint8_t>* running) {
  if (!slot) return;
  // Must come before the join; a procedure polling the flag would otherwise never end.
  if (running) running->store(0);
  if (slot->joinable()) slot->join();
  slot.reset();
}

void SWL_Sleep(uint32_t milliseconds) {
  std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds == 0 ? kMinimumSleepMs : milliseconds));
}

void SWL_PrintError(const char* file, int line) {
  const int saved = errno;
  char buffer[256];
  // The GNU form returns the text, which may or may not live in the buffer.
  const char* text = strerror_r(saved, buffer, sizeof buffer);
  std::fprintf(stderr, "%s %d %s\n", file ? file : "", line, text);
  errno = saved;
}

uint32_t SWL_GetTickCount() {
  for (;;) {
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    const auto ticks = static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
    // Zero turns up when the 32-bit count wraps; the loop then yields until the next millisecond.
    if (ticks != 0) return ticks;
    std::this_thread::yield();
  }
}

int64_t SWL_FileTimeToMicroseconds(uint64_t fileTime) {
  return (static_cast<int64_t>(fileTime) - static_cast<int64_t>(kFileTimeEpochOffset)) / 10;
}

int64_t SWL_CTimeToMicroseconds(std::time_t time) { return static_cast<int64_t>(time) * 1000000; }

std::time_t SWL_MicrosecondsToCTime(int64_t microseconds) {
  // Floor division, so times before 1970 map to the second they fall in.
  int64_t seconds = microseconds / 1000000;
  // Division truncates toward zero: -1500000 gives -1 with remainder -500000, so the result
  // becomes -2.
  if (microseconds % 1000000 < 0) --seconds;
  return static_cast<std::time_t>(seconds);
}
