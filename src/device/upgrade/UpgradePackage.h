#pragma once

// Firmware packages: how one is recognised by its first bytes, the trailer a package carries
// for its kind of upgrade, the checks a package must pass for one device before it is sent, and
// the 100 numbered blocks its bytes travel in. Everything here only reads the bytes it is
// given and is safe to call from any thread.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// The whole package file, read once and shared read-only by every upgrade of a batch.
using UpgradePackagePtr = std::shared_ptr<const std::string>;

// Upgrade types: what the package holds, and so which trailer it carries.
enum UpgradeType : int { kUpgradeSoftware = 0, kUpgradeType1 = 1, kUpgradeType2 = 2, kUpgradeType3 = 3 };

// gzip (deflate, no flags) written on Unix: 1F 8B 08 00 .. .. .. .. 00 03. False for fewer than
// ten bytes.
bool IsGzipPackage(const void* data, std::size_t length);
// Begins with 18 01 22 20; such a package has no trailer.
bool IsNewFormatPackage(const void* data, std::size_t length);

// Compares dotted version texts part by part as numbers ("4.0.10" is newer than "4.0.2");
// missing parts count as 0 and a part's digits end at its first other character. -1, 0 or 1.
int compareVersionText(std::string_view a, std::string_view b);
// A version word of four bytes, highest first, as "%d.%d.%d.%d".
std::string versionWordText(std::uint32_t word);

struct UpgradePackageTrailer {
  static constexpr std::uint32_t kHeadFlag = 0x64616568;  // "head"
  static constexpr std::size_t kSoftwareSize = 64;        // type 0
  static constexpr std::size_t kOtherSize = 16;           // types 1, 2 and 3

  // The trailer size of an upgrade type; 0 for a type that has none.
  static std::size_t sizeFor(int type);
  // The content kind the trailer of types 1, 2 and 3 must name; 0 for other types.
  static std::uint32_t contentKindFor(int type);
};

// What the checks need to know about the device.
struct UpgradeDeviceFacts {
  int type = kUpgradeSoftware;
  std::uint32_t softwareVersion = 0;  // the login information's version word
  std::uint32_t productType = 0;      // from the device's greeting
  bool superUser = false;             // product types are not compared
  std::string mac;                    // for the log
};

struct UpgradePackageCheck {
  int status = 0;            // 0 accepted, 2 refused
  std::size_t sendSize = 0;  // the bytes to send, from the start (the trailer is never sent)
  bool gzip = false;
  bool newFormat = false;
};

// The checks before sending: kind, trailer, version rule, product type. Never reads outside
// the package, whatever its length.
UpgradePackageCheck CheckUpgradePackage(std::span<const std::uint8_t> package, const UpgradeDeviceFacts& device);

// The bytes to send cut into exactly kCount blocks numbered 1 to kCount: every block holds
// size / kCount bytes and the first also the remainder. Holds a view of the bytes, no copy.
class UpgradeBlocks {
 public:
  static constexpr int kCount = 100;

  explicit UpgradeBlocks(std::span<const std::uint8_t> bytes);

  std::size_t totalSize() const { return bytes_.size(); }
  std::size_t blockSize() const { return bytes_.size() / kCount; }
  std::size_t firstBlockSize() const { return blockSize() + bytes_.size() % kCount; }
  // Block 1 to kCount; empty for another number.
  std::span<const std::uint8_t> block(int number) const;
  // The block message of the upgrade data commands: the number as a 4-byte little-endian word,
  // then the block's bytes. Reuses out's storage.
  void message(int number, std::vector<std::uint8_t>& out) const;

 private:
  std::span<const std::uint8_t> bytes_;
};
