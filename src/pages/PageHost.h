#pragma once

#include <QString>
#include <functional>
#include <string>

#include "core/crypto/Wiped.h"
#include "device/search/DeviceInfo.h"

class QTreeWidgetItem;

// What the configuration pages need of the window that holds them. The main window implements
// it; a page finds it through its parent and works without one (empty credentials, no devices).
class PageHost {
 public:
  virtual ~PageHost() = default;

  // The batch login: copies the user name and password the window holds; false when either is
  // empty. Called on the GUI thread.
  virtual bool getBatchUserPassword(std::string& user, zyr::SecretText& password) const = 0;

  // The rest is called on the GUI thread.
  // Walks the ticked rows whose device the search knows, in tree order, handing each a fresh
  // record and its row until the function returns false; the number of rows visited.
  using CheckedDeviceFunction = std::function<bool(const zyr::DeviceInfoPtr& device, QTreeWidgetItem* row)>;
  virtual int forEachCheckedDevice(const CheckedDeviceFunction&) { return 0; }
  // The success or fail mark and the text on the device's row; on a row itself.
  virtual void setResultSuccess(const QString&, const QString&) {}
  virtual void setResultFail(const QString&, const QString&) {}
  virtual void setItemResultFail(QTreeWidgetItem*, const QString&) {}
  // A modal error message.
  virtual bool showErrorMessage(const QString&) { return false; }
};
