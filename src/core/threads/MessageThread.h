#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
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
// what is still queued when the loop ends is destroyed there, on the thread.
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
  // False when the task could not be queued (the copy is then dropped). Called on any thread.
  bool postTask(const Closure& task, bool autoStart = true);
  bool postTask(Closure&& task, bool autoStart = true);

  // An existing handler for the id stays. Called on any thread.
  void addHandler(int msg, const Handler& handler);
  void removeHandler(int msg);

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

  bool enqueue(Message&& message);
  void dispatch(Message& message);

  std::mutex queueMutex_;
  std::condition_variable queueWake_;
  std::condition_variable acceptingChanged_;  // the loop began taking messages, or a stop came
  std::deque<Message> queue_;                 // guarded by queueMutex_
  bool accepting_ = false;                    // guarded by queueMutex_: the loop takes messages
  bool waiting_ = false;                      // guarded by queueMutex_: the loop sleeps on queueWake_
  LockedMap<int, Handler> handlers_{true};
};

}  // namespace zyr
