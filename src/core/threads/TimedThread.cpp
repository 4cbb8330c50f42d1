#include "core/threads/TimedThread.h"

#include "core/sync/Lockable.h"
#include "core/sync/WaitResult.h"

namespace zyr {

TimedThread::TimedThread(int intervalMs, const Closure& task, int initialDelayMs, bool autoStart)
    : Thread(Closure()), intervalMs_(intervalMs), initialDelayMs_(initialDelayMs), task_(task) {
  if (autoStart) start(0);
}

TimedThread::~TimedThread() {
  // run() uses this object's members: the thread must be gone before they are.
  stop(false);
}

void TimedThread::requestStop() {
  Thread::requestStop();
  stopEvent_->set();
}

void TimedThread::run() {
  // The task may destroy this object: the loop uses only what it holds here.
  const std::shared_ptr<RunState> state = runState();
  const std::shared_ptr<Event> stopEvent = stopEvent_;
  const int intervalMs = intervalMs_;
  const Closure task = task_;
  signalStarted();
  stopEvent->reset();
  // A stop requested before the reset above set the flag first, so it is seen here.
  if (state->stopRequested) return;
  if (initialDelayMs_ > 0) stopEvent->wait(initialDelayMs_);
  for (;;) {
    if (state->stopRequested) return;
    if (task) detail::guardedStep("TimedThread::run", [&] { task(); });
    if (stopEvent->wait(intervalMs) != kWaitTimeout) return;
  }
}

}  // namespace zyr
