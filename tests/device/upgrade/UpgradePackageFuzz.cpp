// libFuzzer target: a firmware package file, as the user picks it, through the checks for one
// device and into the blocks it travels in. The first input bytes make up the device (upgrade
// type, version word, whether it is a super user, whether its product type is the package's);
// the rest is the package. Every check stays inside the package, an accepted package sends no
// more than it holds, and the blocks cover the bytes to send exactly, in order.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "device/upgrade/UpgradePackage.h"

namespace {

constexpr std::size_t kFactsSize = 6;

void check(bool promise) {
  if (!promise) __builtin_trap();
}

std::uint32_t word(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) << 24 | static_cast<std::uint32_t>(p[1]) << 16 |
         static_cast<std::uint32_t>(p[2]) << 8 | p[3];
}

std::uint32_t littleWord(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

void checkBlocks(std::span<const std::uint8_t> bytes) {
  const UpgradeBlocks blocks(bytes);
  check(blocks.totalSize() == bytes.size());
  check(blocks.block(0).empty() && blocks.block(UpgradeBlocks::kCount + 1).empty());
  std::size_t offset = 0;
  std::vector<std::uint8_t> message;
  for (int number = 1; number <= UpgradeBlocks::kCount; ++number) {
    const std::span<const std::uint8_t> block = blocks.block(number);
    check(block.size() == (number == 1 ? blocks.firstBlockSize() : blocks.blockSize()));
    check(block.empty() || block.data() == bytes.data() + offset);
    offset += block.size();
    blocks.message(number, message);
    check(message.size() == 4 + block.size() && littleWord(message.data()) == static_cast<std::uint32_t>(number));
    check(std::equal(block.begin(), block.end(), message.begin() + 4));
  }
  check(offset == bytes.size());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < kFactsSize) return 0;
  UpgradeDeviceFacts device;
  device.type = data[0] % 5;  // 4: a type no package is made for
  device.superUser = (data[1] & 1) != 0;
  const bool matchingProduct = (data[1] & 2) != 0;
  device.softwareVersion = word(data + 2);
  device.mac = "00:11:22:33:44:55";
  // An exact-size copy, so that a read one byte past the package is caught.
  const std::vector<std::uint8_t> package(data + kFactsSize, data + size);
  const std::span<const std::uint8_t> bytes(package);
  const std::size_t trailer = UpgradePackageTrailer::sizeFor(device.type);
  if (matchingProduct && trailer != 0 && package.size() >= trailer) {
    // The offset of the product type in the trailer: the fuzzer need not guess the word.
    const std::size_t at = package.size() - trailer + (device.type == kUpgradeSoftware ? 8 : 12);
    device.productType = littleWord(package.data() + at);
  }

  const UpgradePackageCheck result = CheckUpgradePackage(bytes, device);
  check(result.status == 0 || result.status == 2);
  check(result.gzip == IsGzipPackage(package.data(), package.size()));
  check(result.newFormat == IsNewFormatPackage(package.data(), package.size()));
  if (result.status == 0) {
    check(result.sendSize <= package.size());
    check(result.sendSize == package.size() || result.sendSize == package.size() - trailer);
    checkBlocks(bytes.first(result.sendSize));
  }
  checkBlocks(bytes);

  // The version rule compares the device's version text with the package's rule texts.
  const std::string_view text(reinterpret_cast<const char*>(package.data()), package.size());
  const std::size_t cut = text.find('|');
  const std::string_view a = text.substr(0, cut);
  const std::string_view b = cut == std::string_view::npos ? std::string_view() : text.substr(cut + 1);
  const int ab = compareVersionText(a, b);
  check(ab >= -1 && ab <= 1 && ab == -compareVersionText(b, a) && compareVersionText(a, a) == 0);
  check(compareVersionText(versionWordText(device.softwareVersion), versionWordText(device.softwareVersion)) == 0);
  return 0;
}
