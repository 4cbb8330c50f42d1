#pragma once

// Crash reports: handlers for the fatal signals (SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT) and for
// std::terminate write a report (signal, faulting address, backtrace) into the dump folder, then
// let the process die by the same signal so that the system's own core handling still happens.
//
// File name: "<name>.<pid>.<yyyymmddHHMMSS>.<mmm>.dmp" in local time, mode 0600; an existing file of
// the same name is replaced.

#include <string>

namespace zyr {

// dumpName: empty for the executable's name up to its first dot. dumpDir: may hold %NAME%
// variables (%LOCALAPPDATA% is the XDG data folder) and backslashes; empty for the executable's
// folder. The folder is made (mode 0700 for the parts made) when the first report is written.
// Install on the main thread before other threads start; a second call replaces folder and name.
bool installCrashDump(const std::string& dumpName, const std::string& dumpDir);

// Gives the calling thread an alternate signal stack, so that a stack overflow on it still leaves
// a report. installCrashDump does this for its own thread; long-lived threads call it at start.
bool prepareCrashDumpThread();

// The folder (with a final "/") and name that reports are written with.
std::string crashDumpFolder();
std::string crashDumpName();

// Writes a report of the calling thread without ending the process (reason: one line of text).
// True when the file was written. Async-signal-safe.
bool writeCrashDump(const char* reason);

}  // namespace zyr
