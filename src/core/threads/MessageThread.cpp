#include "core/threads/MessageThread.h"

#include <chrono>
#include <utility>

#include "platform/log/LogObject.h"

namespace zyr {

MessageThread::MessageThread() : Thread(Closure()) {}

MessageThread::~MessageThread() {
  // run() uses this object's members: the thread must be gone before they are.
  requestStop();
  if (!join(-1)) ZYR_LOG(3, "message thread destroyed while its thread still runs");
}

bool MessageThread::post(unsigned msg, WParam w, LParam l) {
  if (msg == kTaskMessage) {
    ZYR_LOG(2, "message %u carries tasks and is queued by postTask only", msg);
    return false;
  }
  return enqueue(Message{msg, w, l, Closure()});
}

bool MessageThread::postTask(const Closure& task, bool autoStart) { return postTask(Closure(task), autoStart); }

bool MessageThread::postTask(Closure&& task, bool autoStart) {
  if (autoStart) {
    if (!isRunning()) start(kAutoStartWaitMs);
    // Another poster may have started the thread a moment ago: wait until its loop takes
    // messages rather than losing the task.
    std::unique_lock lock(queueMutex_);
    acceptingChanged_.wait_for(lock, std::chrono::milliseconds(kAutoStartWaitMs),
                               [this] { return accepting_ || isStopRequested(); });
  }
  return enqueue(Message{kTaskMessage, 0, 0, std::move(task)});
}

bool MessageThread::enqueue(Message&& message) {
  bool wake = false;
  {
    std::lock_guard lock(queueMutex_);
    if (!accepting_) return false;
    queue_.push_back(std::move(message));
    wake = waiting_;
  }
  if (wake) queueWake_.notify_one();
  return true;
}

void MessageThread::addHandler(int msg, const Handler& handler) { handlers_.insert(msg, handler); }

void MessageThread::removeHandler(int msg) { handlers_.erase(msg); }

void MessageThread::requestStop() {
  Thread::requestStop();
  // Taking the queue lock orders this with the loop's check of the stop flag, so a loop that
  // is about to wait sees the flag, and one that already waits gets the wake.
  { std::lock_guard lock(queueMutex_); }
  queueWake_.notify_all();
  acceptingChanged_.notify_all();
}

void MessageThread::run() {
  {
    std::lock_guard lock(queueMutex_);
    accepting_ = true;
  }
  acceptingChanged_.notify_all();
  signalStarted();
  // The loop takes everything queued at once and hands it out message by message, so that
  // posters and the loop meet at the lock once per batch instead of once per message.
  std::deque<Message> batch;
  for (bool ended = false; !ended;) {
    {
      std::unique_lock lock(queueMutex_);
      while (queue_.empty() && !isStopRequested()) {
        waiting_ = true;
        queueWake_.wait(lock);
        waiting_ = false;
      }
      if (isStopRequested()) break;
      batch.swap(queue_);
    }
    while (!batch.empty()) {
      // Nothing more is handled once a stop has been requested.
      if (isStopRequested()) {
        ended = true;
        break;
      }
      Message message = std::move(batch.front());
      batch.pop_front();
      if (message.id == kQuitMessage) {
        ended = true;
        break;
      }
      dispatch(message);
    }
  }
  std::deque<Message> unhandled;
  {
    std::lock_guard lock(queueMutex_);
    accepting_ = false;
    unhandled.swap(queue_);
  }
  // Destroyed here, on the thread and outside the lock: a task's captures may post again
  // (refused now).
  batch.clear();
  unhandled.clear();
}

void MessageThread::dispatch(Message& message) {
  if (message.id == kTaskMessage) {
    if (message.task) detail::guardedStep("MessageThread::run", [&] { message.task(); });
    return;
  }
  Handler handler;
  if (!handlers_.find(static_cast<int>(message.id), handler) || !handler) return;
  detail::guardedStep("MessageThread::run", [&] { handler(message.w, message.l); });
}

}  // namespace zyr
