#pragma once

#include <array>
#include <cstddef>
#include <memory>
#include <mutex>
#include <string>

#include "core/crypto/Digest.h"
#include "device/upgrade/UpgradePackage.h"

// The MD5 digests an upgrade writes to the log for one package: each block message's (number
// and bytes, upper-case hexadecimal) and one over all block messages in order. Every upgrade of
// a batch sends the same blocks, so each digest is worked out once, by the first upgrade that
// needs it, and shared by all of them. Safe to use from any number of threads.
class UpgradeBlockDigests {
 public:
  // The digests of the first sendSize bytes of package; one object for as long as any upgrade
  // holds it.
  static std::shared_ptr<UpgradeBlockDigests> forPackage(const UpgradePackagePtr& package, std::size_t sendSize);

  UpgradeBlockDigests(UpgradePackagePtr package, std::size_t sendSize);
  UpgradeBlockDigests(const UpgradeBlockDigests&) = delete;
  UpgradeBlockDigests& operator=(const UpgradeBlockDigests&) = delete;

  // The digest of block message 1 to 100 (empty for another number).
  const std::string& block(int number);
  // The digest over all 100 block messages.
  const std::string& all();

 private:
  void compute(int number);

  const UpgradePackagePtr package_;  // keeps the bytes alive
  const UpgradeBlocks blocks_;
  std::array<std::once_flag, UpgradeBlocks::kCount> once_;
  std::array<std::string, UpgradeBlocks::kCount> digests_;
  zyr::Md5Context running_;  // fed block by block, in order, inside the once calls
  std::once_flag allOnce_;
  std::string all_;
};
