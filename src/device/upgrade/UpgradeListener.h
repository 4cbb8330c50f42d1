#pragma once

#include <string>

// Told of the attempts, progress and results of firmware upgrades. Every call comes on the pool
// worker that runs the upgrade; a listener that shows something hands it to the GUI thread.
class UpgradeListener {
 public:
  virtual ~UpgradeListener() = default;
  // The upgrade's run begins.
  virtual void onUpgradeStart(const std::string& mac) { (void)mac; }
  // Before each try.
  virtual void onUpgradeAttempt(const std::string& mac) { (void)mac; }
  virtual void onUpgradeStatusChanged(const std::string& mac, int oldStatus, int newStatus) {
    (void)mac;
    (void)oldStatus;
    (void)newStatus;
  }
  // The device's percent, as far as it has confirmed the blocks.
  virtual void onUpgradeProgress(const std::string& mac, int percent) {
    (void)mac;
    (void)percent;
  }
  // The final status (UpgradeStatus).
  virtual void onUpgradeFinished(const std::string& mac, int status) {
    (void)mac;
    (void)status;
  }
};
