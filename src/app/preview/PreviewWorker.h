#pragma once

#include <QString>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

// The live preview's one worker thread. The GUI thread hands it jobs (start the preview of a
// device, stop it) and never waits for them: each job gets the next generation number, and a job
// still waiting when a newer one arrives is dropped, so clicking through many cameras starts only
// the last one. The session manager reports on the thread that ran the job; whoever receives
// those reports asks generationOfThisThread there and compares it with latest() later, on the
// GUI thread, to drop the reports of jobs that a newer one has overtaken.
// Its own thread, not a zyr::ThreadPool: shut-down waits a bounded time, then lets a late job's
// thread go, where a pool's stop waits without limit.
class PreviewWorker {
 public:
  using Job = std::function<void()>;

  PreviewWorker();
  // Waits for the job under way (bounded by waitIdle); see shutdown.
  ~PreviewWorker();
  PreviewWorker(const PreviewWorker&) = delete;
  PreviewWorker& operator=(const PreviewWorker&) = delete;

  // Queues the job in place of any job still waiting; its generation (never 0). After shutdown:
  // 0, and the job is dropped. GUI thread.
  std::uint64_t post(Job job);
  // The generation of the newest job posted; 0 before the first. Any thread.
  std::uint64_t latest() const;
  // Inside a job: its generation; on any other thread 0.
  static std::uint64_t generationOfThisThread();

  // Waits up to timeoutMs until no job waits or runs; true when the worker is idle then.
  bool waitIdle(int timeoutMs);
  // No job is taken any more; waits up to timeoutMs for the job under way, then lets the thread
  // go (a job that outlives the wait ends on its own). Safe to call twice. GUI thread.
  void shutdown(int timeoutMs);

 private:
  struct State {
    std::mutex mutex;
    std::condition_variable changed;
    Job pending;
    std::uint64_t pendingGeneration = 0;
    std::uint64_t latest = 0;
    bool running = false;
    bool closed = false;
  };
  static void run(const std::shared_ptr<State>& state);

  // Shared with the thread, so that a thread let go at shut-down never reads freed memory.
  std::shared_ptr<State> state_;
  std::thread thread_;
};
