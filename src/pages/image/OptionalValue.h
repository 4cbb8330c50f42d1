#pragma once

#include <utility>

// A value the device may or may not have reported: the value is kept whatever the flag says,
// and reset gives the type's empty value, not present.
template <typename T>
class OptionalValue {
 public:
  void reset() {
    present_ = false;
    value_ = T{};
  }
  void set(T value) {
    value_ = std::move(value);
    present_ = true;
  }
  const T& get() const { return value_; }
  bool present() const { return present_; }

  bool operator==(const OptionalValue& other) const = default;

 private:
  bool present_ = false;
  T value_{};
};
