#pragma once

#include <sys/syscall.h>
#include <sys/types.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>

namespace testsupport {

// The kernel's id of the calling thread, for threadState.
inline pid_t currentThreadId() { return static_cast<pid_t>(::syscall(SYS_gettid)); }

// The kernel's state letter of one thread of this process ('R' running, 'S' asleep in a wait,
// ...); 0 when the thread is gone.
inline char threadState(pid_t tid) {
  std::ifstream stat("/proc/self/task/" + std::to_string(tid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  // "tid (name) S ...": the name may hold spaces and brackets, so the state follows the last ')'.
  const auto close = text.rfind(')');
  return close == std::string::npos || close + 2 >= text.size() ? 0 : text[close + 2];
}

// Waits, within the limit, until the thread sleeps in the kernel, as a thread blocked in a wait
// does: the state a test needs before it releases the wait, so that the release path is the one
// covered and not a wait that finds its object already signalled.
inline bool waitUntilBlocked(pid_t tid, std::chrono::milliseconds limit = std::chrono::seconds(10)) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < deadline) {
    if (threadState(tid) == 'S') return true;
    std::this_thread::yield();
  }
  return false;
}

}  // namespace testsupport
