#include "app/batches/SessionWorkPool.h"

#include <utility>

namespace {

// Counts a task as pending from its post until it ends, or until a stopped pool drops it.
class PendingMark {
 public:
  explicit PendingMark(std::shared_ptr<std::atomic<int>> pending) : pending_(std::move(pending)) { ++*pending_; }
  ~PendingMark() { --*pending_; }
  PendingMark(const PendingMark&) = delete;
  PendingMark& operator=(const PendingMark&) = delete;

 private:
  std::shared_ptr<std::atomic<int>> pending_;
};

}  // namespace

SessionWorkPool::SessionWorkPool(unsigned maxThreads) : pool_(0, maxThreads, kIdleTimeoutMs, true) {}

SessionWorkPool::~SessionWorkPool() { stop(); }

bool SessionWorkPool::post(Closure task) {
  if (stopped_.load()) return false;
  auto mark = std::make_shared<PendingMark>(pending_);
  pool_.addTask([task = std::move(task), mark, running = running_, peak = peak_]() mutable {
    const int now = ++*running;
    int seen = peak->load();
    while (now > seen && !peak->compare_exchange_weak(seen, now)) {
    }
    if (task) task();
    --*running;
    // The task's copies go before the mark does, so that pending() reaches 0 only when
    // everything the task held has been given back.
    task = nullptr;
    mark.reset();
  });
  return true;
}

void SessionWorkPool::stop() {
  stopped_.store(true);
  pool_.stop();
}
