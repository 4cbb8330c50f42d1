#pragma once

#include <mutex>
#include <utility>

// A function the pages call where they would ask the user or the desktop, which tests replace
// to answer for them; empty means the page's own way. Any thread.
template <typename Function>
class ReplaceableHook {
 public:
  void set(Function function) {
    std::lock_guard<std::mutex> lock(mutex_);
    function_ = std::move(function);
  }
  Function get() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return function_;
  }

 private:
  mutable std::mutex mutex_;
  Function function_;
};
