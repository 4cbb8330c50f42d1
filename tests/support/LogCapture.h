#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "log/LogObject.h"

namespace testsupport {

// Collects the log lines of at least a level while it lives. It takes the log's one
// listener, so only one lives at a time.
class LogCapture {
 public:
  explicit LogCapture(int minLevel = 0) {
    GetLogInstance()->setListener([this, minLevel](int level, const std::string& line) {
      std::lock_guard<std::mutex> guard(mutex_);
      if (level >= minLevel) lines_.push_back(line);
    });
  }
  ~LogCapture() { GetLogInstance()->setListener(nullptr); }
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  std::vector<std::string> lines() const {
    std::lock_guard<std::mutex> guard(mutex_);
    return lines_;
  }
  // True when a line holds the text.
  bool contains(const std::string& text) const {
    for (const std::string& line : lines())
      if (line.find(text) != std::string::npos) return true;
    return false;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> lines_;
};

}  // namespace testsupport
