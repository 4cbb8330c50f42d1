#pragma once

#include <string>

#include "core/crypto/Wiped.h"

// What the configuration pages need of the window that holds them. The main window implements
// it; a page finds it through its parent and works without one (empty credentials).
class PageHost {
 public:
  virtual ~PageHost() = default;

  // The batch login: copies the user name and password the window holds; false when either is
  // empty. Called on the GUI thread.
  virtual bool getBatchUserPassword(std::string& user, zyr::SecretText& password) const = 0;
};
