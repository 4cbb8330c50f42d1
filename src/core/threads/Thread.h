#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>

#include "core/sync/Event.h"
#include "core/threads/Closure.h"

namespace zyr {

// A thread object that runs one task (or, in subclasses, a loop). It is idle (no thread),
// started (running while run() executes), ended but not joined, and idle again after join()
// or stop(); only an idle object can be started. Every operation may be called from any
// thread.
//
// The default run() does not catch: a task of a plain Thread must not throw. A subclass that
// overrides run() must stop the thread in its own destructor, before its members go.
//
// A task may destroy its own thread object (the thread is then detached): what the thread
// still touches after the task is shared with it and lives until it ends. A subclass whose
// run() goes on after work that may destroy the object keeps its own loop state the same way
// and reads the stop flag from runState().
class Thread {
 public:
  // How long stop(true) waits for the thread to end before it reports failure.
  static constexpr int kDefaultForceStopWaitMs = 2000;

  explicit Thread(const Closure& task = Closure());
  virtual ~Thread();
  Thread(const Thread&) = delete;
  Thread& operator=(const Thread&) = delete;

  // False when a thread is running or has ended without being joined, or when it cannot be
  // created. waitMs 0 returns at once; otherwise waits up to waitMs (negative: without limit)
  // for the thread to report ready, and returns false when a stop was requested meanwhile.
  virtual bool start(int waitMs);
  // Requests the stop, then waits for the end: without limit, or with force only up to the
  // force-stop wait (a thread cannot be killed safely, so a forced stop that times out leaves
  // the thread to end on its own and is logged). True when the thread has ended or none was
  // started; false when it is still running or when called from the thread itself.
  virtual bool stop(bool force);
  // Asks the thread to end (run() watches isStopRequested()) and releases a start() waiting
  // for readiness.
  virtual void requestStop();
  // Waits for the end: timeoutMs below 1 waits without limit. True when the thread ended (or
  // none was started); false on time-out, when called from the thread itself, or when the
  // system join fails.
  bool join(int timeoutMs);

  // The running thread's id; a default id when idle.
  std::thread::id threadId() const;
  bool isRunning() const { return state_->running; }
  bool isStopRequested() const { return state_->stopRequested; }

  void setForceStopWaitMs(int ms) { forceStopWaitMs_ = ms; }
  int forceStopWaitMs() const { return forceStopWaitMs_; }

 protected:
  // What the thread reads and writes after run() (and a subclass loop after its work): held
  // by the thread too, so that it outlives an object destroyed by its own task.
  struct RunState {
    std::mutex mutex;
    std::condition_variable ended;
    bool finished = false;  // guarded by mutex: run() of the current run has returned
    std::atomic<bool> running{false};
    std::atomic<bool> stopRequested{false};
    Event started{false, false};
  };

  // Runs on the thread. The default signals readiness, then calls the task if there is one.
  virtual void run();
  // Tells a start() that waits that the thread is ready.
  void signalStarted() { state_->started.set(); }
  // The part of start() after the thread was created: waitMs as for start().
  bool waitForStart(int waitMs);
  std::shared_ptr<RunState> runState() const { return state_; }

 private:
  static void body(Thread* self, std::shared_ptr<RunState> state);
  // Waits for the end of the run that started as `generation`; a later run is not waited for.
  bool joinRun(std::uint64_t generation, int timeoutMs);

  const std::shared_ptr<RunState> state_ = std::make_shared<RunState>();
  std::thread thread_;            // guarded by state_->mutex; joinable = a thread is held
  std::thread::id threadId_;      // guarded by state_->mutex
  std::uint64_t generation_ = 0;  // guarded by state_->mutex: counts the runs started
  std::atomic<int> forceStopWaitMs_{kDefaultForceStopWaitMs};
  Closure task_;
};

}  // namespace zyr
