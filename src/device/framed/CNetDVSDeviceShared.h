#pragma once

// What the files that define CNetDVSDevice's members share; nothing else includes it.

#include <cstdint>
#include <cstdio>
#include <mutex>

#include "core/crypto/Wiped.h"
#include "device/framed/CNetDVSDevice.h"

namespace netdvs {

// Byte position in a channel's picture entry of each value type.
inline constexpr std::size_t kPicturePosition[CNetDevice::kPictureValues] = {0, 1, 3, 2, 4};

// The key text of the command-data cipher: the device number as 16 zero-filled decimal digits.
// Made when needed and wiped afterwards; the key is never stored.
inline void makeLinkKeyText(std::uint32_t deviceNumber, zyr::SecretText& out) {
  char text[32];
  std::snprintf(text, sizeof text, "%016d", static_cast<int>(deviceNumber));
  out.get() = text;
  zyr::wipeBytes(text, sizeof text);
}

}  // namespace netdvs

// A request's hold on the device: one request at a time unless it is not exclusive, and a link
// loss seen meanwhile is reported once the last request has let go.
class CNetDVSDevice::RequestScope {
 public:
  explicit RequestScope(CNetDVSDevice& device, bool exclusive = true) : device_(device), exclusive_(exclusive) {
    if (exclusive_) device_.requestMutex_.lock();
    std::lock_guard<std::mutex> lock(device_.lossMutex_);
    ++device_.requestDepth_;
  }
  ~RequestScope() {
    bool report = false;
    {
      std::lock_guard<std::mutex> lock(device_.lossMutex_);
      report = --device_.requestDepth_ == 0 && device_.lostPending_;
      if (report) device_.lostPending_ = false;
    }
    CNetDVSDevice& device = device_;
    if (exclusive_) device.requestMutex_.unlock();
    // Nothing of the device is touched after this.
    if (report) device.reportLinkLost();
  }
  RequestScope(const RequestScope&) = delete;
  RequestScope& operator=(const RequestScope&) = delete;

 private:
  CNetDVSDevice& device_;
  const bool exclusive_;
};
