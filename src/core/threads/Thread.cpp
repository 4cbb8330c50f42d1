#include "core/threads/Thread.h"

#include <chrono>
#include <sstream>
#include <string>
#include <system_error>

#include "core/system/CrashDump.h"
#include "platform/log/LogObject.h"

namespace zyr {

namespace {

std::string idText(std::thread::id id) {
  std::ostringstream text;
  text << id;
  return text.str();
}

}  // namespace

Thread::Thread(const Closure& task) : task_(task) {}

Thread::~Thread() {
  Thread::requestStop();
  std::unique_lock lock(mutex_);
  if (thread_.joinable() && thread_.get_id() == std::this_thread::get_id()) {
    // Destroyed by its own task: nobody can wait for this thread any more.
    ZYR_LOG(3, "thread object destroyed on its own thread; the thread is detached");
    thread_.detach();
    return;
  }
  lock.unlock();
  join(-1);
}

bool Thread::start(int waitMs) {
  {
    std::lock_guard lock(mutex_);
    if (running_ || thread_.joinable()) return false;
    stopRequested_ = false;
    started_.reset();
    finished_ = false;
    ++generation_;
    try {
      thread_ = std::thread(&Thread::body, this);
    } catch (const std::system_error& error) {
      ZYR_LOG(3, "cannot create a thread: %s", error.what());
      return false;
    }
    threadId_ = thread_.get_id();
  }
  if (waitMs == 0) return true;
  started_.wait(waitMs);
  return !stopRequested_;
}

bool Thread::stop(bool force) {
  std::uint64_t generation = 0;
  {
    std::lock_guard lock(mutex_);
    if (!thread_.joinable()) return true;
    generation = generation_;
  }
  requestStop();
  if (!force) return joinRun(generation, -1);
  const int waitMs = forceStopWaitMs_;
  const bool ended = joinRun(generation, waitMs < 1 ? 1 : waitMs);
  if (!ended)
    ZYR_LOG(2, "thread %s still runs %d ms after a forced stop; it ends on its own", idText(threadId()).c_str(),
            waitMs);
  return ended;
}

void Thread::requestStop() {
  stopRequested_ = true;
  started_.set();
}

bool Thread::join(int timeoutMs) {
  std::uint64_t generation = 0;
  {
    std::lock_guard lock(mutex_);
    generation = generation_;
  }
  return joinRun(generation, timeoutMs);
}

bool Thread::joinRun(std::uint64_t generation, int timeoutMs) {
  std::unique_lock lock(mutex_);
  if (!thread_.joinable() || generation_ != generation) return true;
  if (thread_.get_id() == std::this_thread::get_id()) {
    ZYR_LOG(2, "a thread cannot wait for its own end");
    return false;
  }
  // A new run can only start once this one has been joined, so a changed generation means
  // another caller has joined it.
  const auto done = [&] { return finished_ || !thread_.joinable() || generation_ != generation; };
  if (timeoutMs < 1) {
    ended_.wait(lock, done);
  } else if (!ended_.wait_for(lock, std::chrono::milliseconds(timeoutMs), done)) {
    return false;
  }
  if (!thread_.joinable() || generation_ != generation) return true;
  // run() has returned, so this join is short; holding the lock through it makes a
  // concurrent join (or the destructor) wait until the thread is really gone.
  try {
    thread_.join();
  } catch (const std::system_error& error) {
    ZYR_LOG(3, "cannot join thread %s: %s", idText(thread_.get_id()).c_str(), error.what());
    if (thread_.joinable()) thread_.detach();
    threadId_ = std::thread::id();
    return false;
  }
  threadId_ = std::thread::id();
  running_ = false;
  return true;
}

std::thread::id Thread::threadId() const {
  std::lock_guard lock(mutex_);
  return threadId_;
}

void Thread::run() {
  signalStarted();
  if (task_) task_();
}

void Thread::body() {
  prepareCrashDumpThread();
  running_ = true;
  run();
  running_ = false;
  {
    std::lock_guard lock(mutex_);
    finished_ = true;
  }
  ended_.notify_all();
}

}  // namespace zyr
