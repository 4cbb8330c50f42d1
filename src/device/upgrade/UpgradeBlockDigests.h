#pragma once

#include <array>
#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <string>

#include "device/upgrade/UpgradePackage.h"

// The MD5 digests an upgrade writes to the log for one package: each block message's (number
// and bytes, upper-case hexadecimal) and one over all block messages in order. Every upgrade of
// a batch sends the same blocks, so the digests are worked out once per package, by several
// threads at once as soon as the first upgrade knows what it will send, and shared by all of
// them. Safe to use from any number of threads.
class UpgradeBlockDigests : public std::enable_shared_from_this<UpgradeBlockDigests> {
 public:
  // The digests of the first sendSize bytes of package; one object for as long as any upgrade
  // holds it.
  static std::shared_ptr<UpgradeBlockDigests> forPackage(const UpgradePackagePtr& package, std::size_t sendSize);

  UpgradeBlockDigests(UpgradePackagePtr package, std::size_t sendSize);
  UpgradeBlockDigests(const UpgradeBlockDigests&) = delete;
  UpgradeBlockDigests& operator=(const UpgradeBlockDigests&) = delete;

  // Starts the work on the digest threads, once; later calls do nothing. Called on an upgrade's
  // thread before it sends, so that the digests are ready by the time the blocks leave.
  void prepare();
  // The digest of block message 1 to 100 (empty for another number); waits for it.
  const std::string& block(int number);
  // The digest over all 100 block messages; waits for it.
  const std::string& all();

  // Waits for the digest work under way, drops the rest and joins the digest threads; a later
  // prepare() starts them again. Called once no upgrade runs (the digests are only waited for
  // by upgrades) and before the program's static objects are destroyed; on any thread.
  static void stopWorkers();
  // Digest threads held, ended ones not yet joined included. Called on any thread.
  static std::size_t workerThreads();

 private:
  void computeBlocks(int first, int step);
  void computeAll();
  void markReady(int index);

  const UpgradePackagePtr package_;  // keeps the bytes alive
  const UpgradeBlocks blocks_;
  std::once_flag started_;
  mutable std::mutex mutex_;
  std::condition_variable ready_;
  std::array<bool, UpgradeBlocks::kCount + 1> done_{};      // guarded by mutex_; the last entry: all
  std::array<std::string, UpgradeBlocks::kCount> digests_;  // each written once, before its done_
  std::string all_;
};
