#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

#include "core/sync/LockedMap.h"
#include "core/threads/Closure.h"
#include "core/threads/Thread.h"

namespace zyr {

using WParam = std::uintptr_t;
using LParam = std::intptr_t;

// A thread with a message queue: tasks and messages posted from any thread are handled one
// after another, in posting order, on the thread. A message id is handled by the handler
// registered for it; kQuitMessage ends the loop. Exceptions from tasks and handlers are
// logged and dropped, and the loop goes on. Once a stop is requested nothing more is handled;
// what is still queued when the loop ends is destroyed there, on the thread. A task may
// destroy the object: the loop then ends after that task.
class MessageThread : public Thread {
 public:
  using Handler = std::function<void(WParam, LParam)>;

  // Carries a task; only postTask() may queue it.
  static constexpr unsigned kTaskMessage = 1025;
  static constexpr unsigned kQuitMessage = 0x0012;
  // How long postTask(..., true) waits for a thread it starts to be ready.
  static constexpr int kAutoStartWaitMs = 500;

  MessageThread();
  ~MessageThread() override;

  // Queues a message; false when the thread does not run, its loop has ended, or msg is
  // kTaskMessage. Called on any thread.
  bool post(unsigned msg, WParam w, LParam l);
  // Queues a copy of the task; with autoStart a thread that does not run is started first.
  // False when the task could not be queued (the copy is then dropped), at once when the
  // loop has ended and the thread is not yet joined. Called on any thread.
  bool postTask(const Closure& task, bool autoStart = true);
  bool postTask(Closure&& task, bool autoStart = true);

  // An existing handler for the id stays. Called on any thread.
  void addHandler(int msg, const Handler& handler);
  void removeHandler(int msg);

  // As the base; a new run counts as not ended from here on. Called on any thread.
  bool start(int waitMs) override;
  // The base request, then wakes the loop (also before it waits for the first time).
  void requestStop() override;

 protected:
  void run() override;

 private:
  struct Message {
    unsigned id = 0;
    WParam w = 0;
    LParam l = 0;
    Closure task;
  };

  // What the loop uses after a task, which may have destroyed the object: the loop holds it
  // too.
  struct Queue {
    std::mutex mutex;
    std::condition_variable wake;
    std::condition_variable acceptingChanged;  // the loop began or ended taking messages, or a stop came
    std::deque<Message> messages;              // guarded by mutex
    bool accepting = false;                    // guarded by mutex: the loop takes messages
    bool ended = false;                        // guarded by mutex: the loop of the last run has ended
    bool waiting = false;                      // guarded by mutex: the loop sleeps on wake
  };

  bool enqueue(Message&& message);
  void dispatch(Message& message);

  const std::shared_ptr<Queue> queue_ = std::make_shared<Queue>();
  LockedMap<int, Handler> handlers_{true};
};

}  // namespace zyr
