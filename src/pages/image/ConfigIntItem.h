#pragma once

#include "pages/image/OptionalValue.h"

// A numeric setting of a device: default, value and the range it reported, each with its flag.
struct ConfigIntItem {
  OptionalValue<int> defaultValue;
  OptionalValue<int> value;
  OptionalValue<int> min;
  OptionalValue<int> max;

  void reset() {
    defaultValue.reset();
    value.reset();
    min.reset();
    max.reset();
  }
  void setValue(int v) { value.set(v); }
  int getValue() const { return value.get(); }
  bool hasValue() const { return value.present(); }
  // True when the device gave a usable range of its own (an element without the attributes
  // reads as 0 to 0).
  bool hasRange() const { return min.present() && max.present() && min.get() < max.get(); }

  bool operator==(const ConfigIntItem& other) const = default;
};
