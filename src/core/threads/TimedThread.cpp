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
  stopEvent_.set();
}

void TimedThread::run() {
  signalStarted();
  stopEvent_.reset();
  // A stop requested before the reset above set the flag first, so it is seen here.
  if (isStopRequested()) return;
  if (initialDelayMs_ > 0) stopEvent_.wait(initialDelayMs_);
  for (;;) {
    if (isStopRequested()) return;
    Closure task = task_;
    if (task) detail::guardedStep("TimedThread::run", [&] { task(); });
    if (stopEvent_.wait(intervalMs_) != kWaitTimeout) return;
  }
}

}  // namespace zyr
