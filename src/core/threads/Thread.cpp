#include "core/threads/Thread.h"

#include <chrono>
#include <sstream>
#include <string>
#include <system_error>

#include "core/system/CrashDump.h"
#include "log/LogObject.h"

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
  std::unique_lock lock(state_->mutex);
  if (thread_.joinable() && thread_.get_id() == std::this_thread::get_id()) {
    // Destroyed by its own task: nobody can wait for this thread any more. It ends on its
    // own, touching only the run state it shares.
    ZYR_LOG(3, "thread object destroyed on its own thread; the thread is detached");
    thread_.detach();
    return;
  }
  lock.unlock();
  join(-1);
}

bool Thread::start(int waitMs) {
  {
    std::lock_guard lock(state_->mutex);
    if (state_->running || thread_.joinable()) return false;
    state_->stopRequested = false;
    state_->started.reset();
    state_->finished = false;
    ++generation_;
    try {
      thread_ = std::thread(&Thread::body, this, state_);
    } catch (const std::system_error& error) {
      ZYR_LOG(3, "cannot create a thread: %s", error.what());
      return false;
    }
    threadId_ = thread_.get_id();
  }
  return waitForStart(waitMs);
}

bool Thread::waitForStart(int waitMs) {
  if (waitMs == 0) return true;
  state_->started.wait(waitMs);
  return !state_->stopRequested;
}

bool Thread::stop(bool force) {
  std::uint64_t generation = 0;
  {
    std::lock_guard lock(state_->mutex);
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
  state_->stopRequested = true;
  state_->started.set();
}

bool Thread::join(int timeoutMs) {
  std::uint64_t generation = 0;
  {
    std::lock_guard lock(state_->mutex);
    generation = generation_;
  }
  return joinRun(generation, timeoutMs);
}

bool Thread::joinRun(std::uint64_t generation, int timeoutMs) {
  std::unique_lock lock(state_->mutex);
  if (!thread_.joinable() || generation_ != generation) return true;
  if (thread_.get_id() == std::this_thread::get_id()) {
    ZYR_LOG(2, "a thread cannot wait for its own end");
    return false;
  }
  // A new run can only start once this one has been joined, so a changed generation means
  // another caller has joined it.
  const auto done = [&] { return state_->finished || !thread_.joinable() || generation_ != generation; };
  if (timeoutMs < 1) {
    state_->ended.wait(lock, done);
  } else if (!state_->ended.wait_for(lock, std::chrono::milliseconds(timeoutMs), done)) {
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
  state_->running = false;
  return true;
}

std::thread::id Thread::threadId() const {
  std::lock_guard lock(state_->mutex);
  return threadId_;
}

void Thread::run() {
  signalStarted();
  // A copy: the task may destroy this object, and with it task_, while it runs.
  const Closure task = task_;
  if (task) task();
}

void Thread::body(Thread* self, std::shared_ptr<RunState> state) {
  prepareCrashDumpThread();
  state->running = true;
  // After run() the object may be gone (destroyed by its own task): only the state is used.
  self->run();
  state->running = false;
  {
    std::lock_guard lock(state->mutex);
    state->finished = true;
  }
  state->ended.notify_all();
}

}  // namespace zyr
