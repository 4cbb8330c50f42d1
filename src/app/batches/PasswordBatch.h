#pragma once

#include <QString>
#include <string>

#include "app/batches/BatchHost.h"
#include "core/crypto/Wiped.h"
#include "device/search/DeviceInfo.h"

class BatchFrame;
class DevicePwdConfigDlg;
class QTreeWidgetItem;

// The password batch: a new password for the devices' login user (mode 0) or a new ONVIF
// account (mode 1) for every ticked camera that is activated and whose own strength level takes
// the new password. It walks the ticked devices itself; each camera's reply marks its own row.
// The new passwords are taken from the page, whose fields are emptied, and live only in the
// wiped type. GUI thread.
class PasswordBatch {
 public:
  enum LevelCheck { kPasswordFits = 0, kPasswordRejected = 3 };
  static constexpr int kWeakLevel = 1;
  static constexpr int kMediumLevel = 2;
  static constexpr int kShortMinLength = 6;
  static constexpr int kStrongMinLength = 9;
  static constexpr int kMaxLength = 15;
  static constexpr const char* kPermittedUser = "admin";
  static constexpr const char* kCameraSeries = "IPC";

  // kPasswordFits when the UTF-8 password matches the rule of the device's level (1 weak, 2
  // medium, any other strong), else kPasswordRejected. Any thread.
  static int checkPasswordByLevel(int passwordLevel, const std::string& password);

  // Why the device does not take the new password: the language key its row shows (not a camera,
  // not activated, too weak for its level), or null when it does. Whatever its firmware version.
  static const char* refusalKey(const zyr::DeviceInfo& device, const std::string& newPassword);

  PasswordBatch(BatchFrame& frame, DevicePwdConfigDlg& page);

  // The batch slot's work for the page's mode; any other mode does nothing.
  void run(int mode);
  // A device's reply to a password change: its row shows the outcome. GUI thread.
  static void markReply(BatchHost& host, const QString& mac, int status);

 private:
  bool precheck();
  // One ticked device; always goes on with the next one.
  bool visit(const zyr::DeviceInfoPtr& device, QTreeWidgetItem* row, bool onvif);

  BatchFrame& frame_;
  BatchHost::Pointer host_;
  DevicePwdConfigDlg& page_;
  std::string user_;
  zyr::SecretText password_;
  std::string onvifUser_;
  zyr::SecretText newPassword_;
};
