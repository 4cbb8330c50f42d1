#pragma once

#include <QPointer>
#include <string>

#include "device/upgrade/UpgradeListener.h"

class Movanta;

// The main window's ear on the upgrade manager, registered for the window's whole life and
// removed before it goes. Called on the upgrade pool's threads: it never touches a widget, it
// only posts the window's calls to the GUI thread, in the order they came, while the window lives.
class MovantaUpgradeListener : public UpgradeListener {
 public:
  // Made on the GUI thread.
  explicit MovantaUpgradeListener(Movanta* window);
  Movanta* window() const { return window_.data(); }

  void onUpgradeAttempt(const std::string& mac) override;
  void onUpgradeProgress(const std::string& mac, int percent) override;
  void onUpgradeFinished(const std::string& mac, int status) override;

 private:
  const QPointer<Movanta> window_;
};
