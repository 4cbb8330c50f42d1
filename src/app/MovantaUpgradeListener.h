#pragma once

#include "device/upgrade/UpgradeListener.h"

class Movanta;

// The main window's ear on the upgrade manager, registered for the window's whole life and
// removed before it goes. Called on the upgrade pool's threads; the firmware batch gives it the
// calls that report on the rows.
class MovantaUpgradeListener : public UpgradeListener {
 public:
  explicit MovantaUpgradeListener(Movanta* window) : window_(window) {}
  Movanta* window() const { return window_; }

 private:
  Movanta* const window_;
};
