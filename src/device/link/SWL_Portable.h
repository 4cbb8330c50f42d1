#pragma once

// Small portable helpers under the socket layer and the framed link: sleeping, the error
// trace line, a tick counter, thread start and stop, and time conversions.

#include <atomic>
#include <cstdint>
#include <ctime>
#include <memory>
#include <thread>

using SWL_ThreadProc = void* (*)(void* argument);
using SWL_ThreadHandle = std::unique_ptr<std::thread>;

// Sets *running to 1 and starts proc(argument) on a new thread; on failure sets it back to 0
// and returns an empty handle.
SWL_ThreadHandle SWL_StartThread(SWL_ThreadProc proc, void* argument, std::atomic<uint8_t>* running = nullptr);

// Clears *running, waits without limit for the thread and empties the slot; nothing for an
// empty slot. Must not be called from the thread itself.
void SWL_StopThread(SWL_ThreadHandle& slot, std::atomic<uint8_t>* running = nullptr);

// Sleeps that many milliseconds; 0 sleeps 10 ms, so a polling loop never spins.
void SWL_Sleep(uint32_t milliseconds);

// Writes "<file> <line> <text of errno>" to standard error; errno is left as it was.
void SWL_PrintError(const char* file, int line);
#define SWL_PRINT_ERROR() SWL_PrintError(__FILE__, __LINE__)

// Milliseconds of the monotonic clock in 32 bits (wraps after ~49 days); never 0.
uint32_t SWL_GetTickCount();

// 100-ns units since 1601-01-01 to microseconds since 1970-01-01.
int64_t SWL_FileTimeToMicroseconds(uint64_t fileTime);

// Calendar time (seconds since 1970-01-01 UTC) to microseconds since 1970-01-01 UTC and back;
// the way back drops the sub-second part.
int64_t SWL_CTimeToMicroseconds(std::time_t time);
std::time_t SWL_MicrosecondsToCTime(int64_t microseconds);
