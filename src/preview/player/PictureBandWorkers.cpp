/*
 * Splits work across helper threads that stay alive between calls. start raises a round counter
 * and wakes the helpers; each runs its own band and lowers running_, and the one that reaches zero
 * releases wait.
 */
#include "preview/player/PictureBandWorkers.h"

#include <algorithm>
#include <utility>

PictureBandWorkers::PictureBandWorkers(int bandCount) {
  const int count = std::max(bandCount, 1);
  helpers_.reserve(static_cast<std::size_t>(count));
  for (int band = 0; band < count; ++band) helpers_.emplace_back([this, band] { helperLoop(band); });
}

PictureBandWorkers::~PictureBandWorkers() {
  // Work already started must finish first: a helper that sees stopping_ returns without running
  // its band.
  wait();
  {
    std::lock_guard guard(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  for (std::thread& helper : helpers_) helper.join();
}

void PictureBandWorkers::start(Work work) {
  {
    std::lock_guard guard(mutex_);
    work_ = std::move(work);
    running_ = bandCount();
    ++round_;
  }
  wake_.notify_all();
}

void PictureBandWorkers::wait() {
  std::unique_lock guard(mutex_);
  done_.wait(guard, [this] { return running_ == 0; });
}

void PictureBandWorkers::helperLoop(int band) {
  std::uint64_t seen = 0;
  for (;;) {
    {
      std::unique_lock guard(mutex_);
      // Comparing rounds makes a spurious wake harmless, and a helper that gets here after
      // notify_all still finds its round.
      wake_.wait(guard, [&] { return stopping_ || round_ != seen; });
      if (stopping_) return;
      seen = round_;
    }
    // work_ is not written again until every band has reported back.
    work_(band, bandCount());
    bool last = false;
    {
      std::lock_guard guard(mutex_);
      last = --running_ == 0;
    }
    if (last) done_.notify_one();
  }
}
