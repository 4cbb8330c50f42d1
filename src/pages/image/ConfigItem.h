#pragma once

#include <string>

#include "pages/image/OptionalValue.h"

// One enumerated or switched setting of a device: its default and its current value, each with
// the flag that says whether the device reported it.
template <typename T>
struct ConfigItem {
  OptionalValue<T> defaultValue;
  OptionalValue<T> value;

  void reset() {
    defaultValue.reset();
    value.reset();
  }
  void setValue(T v) { value.set(std::move(v)); }
  const T& getValue() const { return value.get(); }
  bool hasValue() const { return value.present(); }

  // Compares the value alone, exactly; the flag does not count.
  bool operator==(const T& literal) const { return value.get() == literal; }
  bool operator==(const ConfigItem& other) const = default;
};

using ConfigStringItem = ConfigItem<std::string>;
using ConfigBoolItem = ConfigItem<bool>;
