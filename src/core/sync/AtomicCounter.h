#pragma once

#include <atomic>
#include <cstdint>

namespace zyr {

// A signed 32-bit value changed only by full-barrier atomic operations.
class AtomicCounter {
 public:
  explicit AtomicCounter(std::int32_t value = 0) : value_(value) {}
  AtomicCounter(const AtomicCounter&) = delete;
  AtomicCounter& operator=(const AtomicCounter&) = delete;

  // The value before; exchangeAdd(0) is the atomic read.
  std::int32_t exchangeAdd(std::int32_t delta) { return value_.fetch_add(delta); }
  // The new value.
  std::int32_t increment() { return value_.fetch_add(1) + 1; }
  std::int32_t decrement() { return value_.fetch_sub(1) - 1; }
  // The value before.
  std::int32_t exchange(std::int32_t value) { return value_.exchange(value); }

 private:
  std::atomic<std::int32_t> value_;
};

}  // namespace zyr
