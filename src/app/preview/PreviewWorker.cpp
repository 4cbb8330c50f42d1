#include "app/preview/PreviewWorker.h"

#include <chrono>
#include <exception>

#include "log/LogObject.h"

namespace {

thread_local std::uint64_t runningGeneration = 0;

}  // namespace

PreviewWorker::PreviewWorker() : state_(std::make_shared<State>()) {
  thread_ = std::thread([state = state_] { run(state); });
}

PreviewWorker::~PreviewWorker() { shutdown(5000); }

std::uint64_t PreviewWorker::post(Job job) {
  std::lock_guard<std::mutex> lock(state_->mutex);
  if (state_->closed || !job) return 0;
  state_->pending = std::move(job);
  state_->pendingGeneration = ++state_->latest;
  state_->changed.notify_all();
  return state_->latest;
}

std::uint64_t PreviewWorker::latest() const {
  std::lock_guard<std::mutex> lock(state_->mutex);
  return state_->latest;
}

std::uint64_t PreviewWorker::generationOfThisThread() { return runningGeneration; }

bool PreviewWorker::waitIdle(int timeoutMs) {
  std::unique_lock<std::mutex> lock(state_->mutex);
  return state_->changed.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                  [&] { return !state_->running && !state_->pending; });
}

void PreviewWorker::shutdown(int timeoutMs) {
  if (!thread_.joinable()) return;
  bool idle = false;
  {
    std::unique_lock<std::mutex> lock(state_->mutex);
    state_->closed = true;
    state_->pending = nullptr;
    state_->changed.notify_all();
    idle = state_->changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return !state_->running; });
  }
  if (idle) {
    thread_.join();
  } else {
    ZYR_LOG(2, "preview job still running after %d ms; left to end on its own", timeoutMs);
    thread_.detach();
  }
}

void PreviewWorker::run(const std::shared_ptr<State>& state) {
  std::unique_lock<std::mutex> lock(state->mutex);
  for (;;) {
    state->changed.wait(lock, [&] { return state->closed || state->pending; });
    if (state->closed) return;
    Job job = std::move(state->pending);
    state->pending = nullptr;
    runningGeneration = state->pendingGeneration;
    state->running = true;
    lock.unlock();
    try {
      job();
    } catch (const std::exception& e) {
      ZYR_LOG(2, "preview job failed: %s", e.what());
    } catch (...) {
      ZYR_LOG(2, "preview job failed");
    }
    lock.lock();
    runningGeneration = 0;
    state->running = false;
    state->changed.notify_all();
  }
}
