#pragma once

#include <string>

#include "app/batches/BatchHost.h"
#include "device/upgrade/UpgradeListener.h"

class FirmwareUpgradeBatch;

// The main window's ear on the upgrade manager, registered for the window's whole life and
// removed before it goes. Called on the upgrade pool's threads: it never touches a widget, it
// only posts the firmware batch's calls to the GUI thread, in the order they came, while the host
// lives (the batch lives as long as its host).
class MovantaUpgradeListener : public UpgradeListener {
 public:
  // Made on the GUI thread.
  MovantaUpgradeListener(BatchHost& host, FirmwareUpgradeBatch& batch);

  void onUpgradeAttempt(const std::string& mac) override;
  void onUpgradeProgress(const std::string& mac, int percent) override;
  void onUpgradeFinished(const std::string& mac, int status) override;

 private:
  const BatchHost::Pointer host_;
  FirmwareUpgradeBatch& batch_;
};
