#pragma once

#include <string>
#include <vector>

// What an upgrade asks of the batch it runs in. Two devices may answer on the same second
// address (factory defaults often are the same); an address is used by one upgrade at a time,
// so no block, probe or wait of one upgrade ever reaches the other's device. Called on pool
// workers.
class UpgradeCoordinator {
 public:
  virtual ~UpgradeCoordinator() = default;
  // The first candidate that no other upgrade holds and that is not the second address of a
  // device upgraded by a task added earlier; it is then held for mac. Empty when none is free.
  virtual std::string claimAddress(const std::string& mac, const std::vector<std::string>& candidates) = 0;
  // Gives up the address mac holds.
  virtual void releaseAddress(const std::string& mac) = 0;
};
