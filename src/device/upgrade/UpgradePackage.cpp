#include "device/upgrade/UpgradePackage.h"

#include <algorithm>
#include <cstdio>

#include "device/framed/NetProtocol.h"
#include "log/LogObject.h"

namespace {

constexpr std::size_t kGzipTestSize = 10;
// Devices from this version on take plain packages; older ones, and every 3.x, need gzip.
constexpr const char* kPlainPackageVersion = "4.0.2";

}  // namespace

bool IsGzipPackage(const void* data, std::size_t length) {
  if (!data || length < kGzipTestSize) return false;
  const auto* p = static_cast<const std::uint8_t*>(data);
  return p[0] == 0x1F && p[1] == 0x8B && p[2] == 0x08 && p[3] == 0x00 && p[8] == 0x00 && p[9] == 0x03;
}

bool IsNewFormatPackage(const void* data, std::size_t length) {
  if (!data || length < 4) return false;
  const auto* p = static_cast<const std::uint8_t*>(data);
  return p[0] == 0x18 && p[1] == 0x01 && p[2] == 0x22 && p[3] == 0x20;
}

int compareVersionText(std::string_view a, std::string_view b) {
  const auto next = [](std::string_view& text) {
    // One part: its leading digits as a number, then past the next dot.
    unsigned long long value = 0;
    std::size_t i = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
      if (value < 1000000000ull) value = value * 10 + static_cast<unsigned>(text[i] - '0');
    const std::size_t dot = text.find('.');
    text = dot == std::string_view::npos ? std::string_view() : text.substr(dot + 1);
    return value;
  };
  while (!a.empty() || !b.empty()) {
    const unsigned long long x = next(a);
    const unsigned long long y = next(b);
    if (x != y) return x < y ? -1 : 1;
  }
  return 0;
}

std::string versionWordText(std::uint32_t word) {
  char text[24];
  std::snprintf(text, sizeof text, "%d.%d.%d.%d", static_cast<int>(word >> 24), static_cast<int>(word >> 16 & 0xFF),
                static_cast<int>(word >> 8 & 0xFF), static_cast<int>(word & 0xFF));
  return text;
}

std::size_t UpgradePackageTrailer::sizeFor(int type) {
  switch (type) {
    case kUpgradeSoftware:
      return kSoftwareSize;
    case kUpgradeType1:
    case kUpgradeType2:
    case kUpgradeType3:
      return kOtherSize;
    default:
      return 0;
  }
}

std::uint32_t UpgradePackageTrailer::contentKindFor(int type) {
  switch (type) {
    case kUpgradeType1:
      return 2;
    case kUpgradeType2:
      return 1;
    case kUpgradeType3:
      return 5;
    default:
      return 0;
  }
}

UpgradePackageCheck CheckUpgradePackage(std::span<const std::uint8_t> package, const UpgradeDeviceFacts& device) {
  UpgradePackageCheck check;
  check.status = 2;
  const char* mac = device.mac.c_str();
  if (package.empty()) {
    ZYR_LOG(2, "ivnalid package data, mac: %s", mac);
    return check;
  }
  check.gzip = IsGzipPackage(package.data(), package.size());
  check.newFormat = IsNewFormatPackage(package.data(), package.size());
  if (check.newFormat) {
    check.status = 0;
    check.sendSize = package.size();
    return check;
  }

  const std::size_t trailerSize = UpgradePackageTrailer::sizeFor(device.type);
  if (trailerSize == 0) {
    ZYR_LOG(3, "invalid upgrade type %d, mac: %s", device.type, mac);
    return check;
  }
  // A package must hold its trailer and something to send before it; the gzip test needs ten
  // bytes of its own.
  if (package.size() <= trailerSize || package.size() < kGzipTestSize) {
    ZYR_LOG(2, "package too short, size: %zu, mac: %s", package.size(), mac);
    return check;
  }
  const std::uint8_t* trailer = package.data() + package.size() - trailerSize;
  const std::uint32_t headFlag = netLoad32(trailer);

  if (device.type == kUpgradeSoftware) {
    const std::uint32_t deviceType = netLoad32(trailer + 4);
    const std::uint32_t productType = netLoad32(trailer + 8);
    ZYR_LOG(1, "headFlag: 0x%08X, deviceType: 0x%08X, productType: 0x%08X, mac: %s", headFlag, deviceType, productType,
            mac);
    const int major = static_cast<int>(device.softwareVersion >> 24);
    const std::string version = versionWordText(device.softwareVersion);
    const bool takesPlain = compareVersionText(version, kPlainPackageVersion) >= 0;
    if (major == 4 && takesPlain && check.gzip) {
      ZYR_LOG(2, "device %s takes no gzip package, mac: %s", version.c_str(), mac);
      return check;
    }
    if ((major == 3 || (major == 4 && !takesPlain)) && !check.gzip) {
      ZYR_LOG(2, "device %s needs a gzip package, mac: %s", version.c_str(), mac);
      return check;
    }
    if (headFlag != UpgradePackageTrailer::kHeadFlag) {
      ZYR_LOG(2, "invalid head flag 0x%08X, mac: %s", headFlag, mac);
      return check;
    }
    if (!device.superUser && productType != device.productType) {
      ZYR_LOG(2, "product type 0x%08X does not match the device's 0x%08X, mac: %s", productType, device.productType,
              mac);
      return check;
    }
  } else {
    const std::uint32_t kind = netLoad32(trailer + 4);
    const std::uint32_t productType = netLoad32(trailer + 12);
    if (headFlag != UpgradePackageTrailer::kHeadFlag || kind != UpgradePackageTrailer::contentKindFor(device.type) ||
        (!device.superUser && productType != device.productType)) {
      ZYR_LOG(2, "package refused, headFlag: 0x%08X, kind: %u, productType: 0x%08X, mac: %s", headFlag, kind,
              productType, mac);
      return check;
    }
  }
  check.status = 0;
  check.sendSize = package.size() - trailerSize;
  return check;
}

UpgradeBlocks::UpgradeBlocks(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

std::span<const std::uint8_t> UpgradeBlocks::block(int number) const {
  if (number < 1 || number > kCount) return {};
  if (number == 1) return bytes_.subspan(0, firstBlockSize());
  const std::size_t offset = firstBlockSize() + static_cast<std::size_t>(number - 2) * blockSize();
  return bytes_.subspan(offset, blockSize());
}

void UpgradeBlocks::message(int number, std::vector<std::uint8_t>& out) const {
  const std::span<const std::uint8_t> bytes = block(number);
  out.resize(4 + bytes.size());
  netStore32(out.data(), static_cast<std::uint32_t>(number));
  if (!bytes.empty()) std::copy(bytes.begin(), bytes.end(), out.begin() + 4);
}
