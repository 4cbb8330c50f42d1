#pragma once

#include <memory>

#include "core/sync/Event.h"
#include "core/threads/Closure.h"
#include "core/threads/Thread.h"

namespace zyr {

// A thread that runs its task after an initial delay and then every interval until stopped:
// interval 0 runs it back to back, a negative interval runs it once and then waits for the
// stop. Exceptions from the task are logged and dropped. The delay and the interval are
// counted from the end of the previous run. A task may destroy the object: the thread then
// ends after that run.
class TimedThread : public Thread {
 public:
  TimedThread(int intervalMs, const Closure& task, int initialDelayMs = 0, bool autoStart = false);
  ~TimedThread() override;

  // The base request, then wakes the thread from its delay or interval wait.
  void requestStop() override;

  int intervalMs() const { return intervalMs_; }
  int initialDelayMs() const { return initialDelayMs_; }

 protected:
  void run() override;

 private:
  const int intervalMs_;
  const int initialDelayMs_;
  // Shared with the running loop, which may outlive the object when its task destroys it.
  const std::shared_ptr<Event> stopEvent_ = std::make_shared<Event>(false, false);
  Closure task_;
};

}  // namespace zyr
