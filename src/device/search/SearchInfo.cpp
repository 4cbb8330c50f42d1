#include "device/search/SearchInfo.h"

#include <cstring>

_device_s_info_::_device_s_info_() {
  std::memset(static_cast<void*>(this), 0, sizeof *this);
  activated = 1;
}

_device_s_info_::_device_s_info_(const _device_s_info_& other) {
  std::memcpy(static_cast<void*>(this), static_cast<const void*>(&other), sizeof *this);
}

_device_s_info_& _device_s_info_::operator=(const _device_s_info_& other) {
  if (this != &other) std::memcpy(static_cast<void*>(this), static_cast<const void*>(&other), sizeof *this);
  return *this;
}

bool _device_s_info_::operator==(const _device_s_info_& other) const {
  return std::memcmp(static_cast<const void*>(this), static_cast<const void*>(&other), sizeof *this) == 0;
}
