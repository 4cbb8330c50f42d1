#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdarg>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace spdlog {
class logger;
}

// The process-wide log. Every record carries the source file, the line, a level
// (1 progress and success, 2 and 3 failures), the function as "Class::method"
// and a printf-style text; it is written only when the threshold does not exceed
// its level. Thread-safe: records may come from any thread.
//
// A failure record (level 2 or 3) is on disk when its write returns; progress records are written
// out by a flush every kFlushPeriod and by flush(), which the shut-down and whoever reads the file
// call, so that a busy exchange does not pay for a write to the disk with every line.
class LogObject {
 public:
  static constexpr std::chrono::milliseconds kFlushPeriod{1000};

  LogObject();
  // Flushes, and ends the periodic flush.
  ~LogObject();
  LogObject(const LogObject&) = delete;
  LogObject& operator=(const LogObject&) = delete;

  // The folder may hold environment variables in Windows form ("%LOCALAPPDATA%\\ZYR\\Log\\");
  // %LOCALAPPDATA% stands for the user's XDG data folder. Creates the folder and starts a
  // new file for this run. Returns false when the folder cannot be made.
  bool setLogFolder(const std::string& folder);
  std::string logFolder() const;
  std::string logFile() const;

  int threshold() const { return threshold_; }
  void setThreshold(int level) { threshold_ = level; }
  bool admits(int level) const { return level >= threshold_; }

  void write(const char* file, int line, int level, const char* function, const char* format, ...)
      __attribute__((format(printf, 6, 7)));
  void writeV(const char* file, int line, int level, const char* function, const char* format, va_list args)
      __attribute__((format(printf, 6, 0)));
  // Writes out every record written so far. Any thread.
  void flush();

  // Every written line is also handed to the listener (tests read the log through it).
  using Listener = std::function<void(int level, const std::string& line)>;
  void setListener(Listener listener);

  // "virtual int zyr::Foo<T>::bar(int) const" -> "Foo<T>::bar"; lambdas keep their enclosing method.
  static std::string functionName(const char* prettyFunction);
  // Expands %NAME% from the environment (%LOCALAPPDATA% from the XDG data folder) and turns
  // backslashes into slashes.
  static std::string expandFolder(const std::string& folder);

 private:
  mutable std::mutex mutex_;
  std::shared_ptr<spdlog::logger> logger_;
  std::string folder_;
  std::string file_;
  Listener listener_;
  std::recursive_mutex listenerMutex_;  // held while the listener runs
  bool echoToStderr_ = false;
  std::atomic<int> threshold_{1};

  // The periodic flush, started with the first file.
  void startPeriodicFlush();
  void periodicFlushLoop();
  std::mutex flusherMutex_;
  std::condition_variable flusherWake_;
  bool flusherStopping_ = false;  // guarded by flusherMutex_
  std::thread flusher_;           // guarded by flusherMutex_
};

LogObject* GetLogInstance();

// Writes one record with the caller's file, line and function.
#define ZYR_LOG(level, ...)                                                                                  \
  do {                                                                                                       \
    LogObject* zyrLog_ = GetLogInstance();                                                                   \
    if (zyrLog_->admits(level)) zyrLog_->write(__FILE__, __LINE__, level, __PRETTY_FUNCTION__, __VA_ARGS__); \
  } while (0)
