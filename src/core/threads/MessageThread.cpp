#include "core/threads/MessageThread.h"

#include <chrono>
#include <utility>

#include "log/LogObject.h"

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
    // messages rather than losing the task. A loop that has ended takes nothing until the
    // thread is joined and started again, so there is nothing to wait for.
    std::unique_lock lock(queue_->mutex);
    queue_->acceptingChanged.wait_for(lock, std::chrono::milliseconds(kAutoStartWaitMs),
                                      [this] { return queue_->accepting || queue_->ended || isStopRequested(); });
  }
  return enqueue(Message{kTaskMessage, 0, 0, std::move(task)});
}

bool MessageThread::start(int waitMs) {
  {
    // Under the queue lock, so that the new loop cannot begin (and end) before its run is
    // marked as not ended.
    std::lock_guard lock(queue_->mutex);
    if (!Thread::start(0)) return false;
    queue_->ended = false;
  }
  return waitForStart(waitMs);
}

bool MessageThread::enqueue(Message&& message) {
  // Once the message is queued its task may destroy this object before the wake below.
  const std::shared_ptr<Queue> queue = queue_;
  bool wake = false;
  {
    std::lock_guard lock(queue->mutex);
    if (!queue->accepting) return false;
    queue->messages.push_back(std::move(message));
    wake = queue->waiting;
  }
  if (wake) queue->wake.notify_one();
  return true;
}

void MessageThread::addHandler(int msg, const Handler& handler) { handlers_.insert(msg, handler); }

void MessageThread::removeHandler(int msg) { handlers_.erase(msg); }

void MessageThread::requestStop() {
  Thread::requestStop();
  // Taking the queue lock orders this with the loop's check of the stop flag, so a loop that
  // is about to wait sees the flag, and one that already waits gets the wake.
  { std::lock_guard lock(queue_->mutex); }
  queue_->wake.notify_all();
  queue_->acceptingChanged.notify_all();
}

void MessageThread::run() {
  // A task may destroy this object: after each one the loop uses only what it holds here.
  const std::shared_ptr<Queue> queue = queue_;
  const std::shared_ptr<RunState> state = runState();
  {
    std::lock_guard lock(queue->mutex);
    queue->accepting = true;
  }
  queue->acceptingChanged.notify_all();
  signalStarted();
  // The loop takes everything queued at once and hands it out message by message, so that
  // posters and the loop meet at the lock once per batch instead of once per message.
  std::deque<Message> batch;
  for (bool ended = false; !ended;) {
    {
      std::unique_lock lock(queue->mutex);
      while (queue->messages.empty() && !state->stopRequested) {
        queue->waiting = true;
        queue->wake.wait(lock);
        queue->waiting = false;
      }
      if (state->stopRequested) break;
      batch.swap(queue->messages);
    }
    while (!batch.empty()) {
      // Nothing more is handled once a stop has been requested (the destructor requests one).
      if (state->stopRequested) {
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
    std::lock_guard lock(queue->mutex);
    queue->accepting = false;
    queue->ended = true;
    unhandled.swap(queue->messages);
  }
  queue->acceptingChanged.notify_all();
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
