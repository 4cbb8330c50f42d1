#include "app/batches/PasswordBatch.h"

#include "app/batches/BatchFrame.h"
#include "core/crypto/PasswordRules.h"
#include "core/text/Language.h"
#include "core/threads/MainThread.h"
#include "device/manager/DeviceManager.h"
#include "pages/DevicePwdConfigDlg.h"
#include "log/LogObject.h"

namespace {

constexpr int kHttpOk = 200;

QString text(const char* key) { return zyr::Language::instance().text(key); }

}  // namespace

PasswordBatch::PasswordBatch(BatchFrame& frame, DevicePwdConfigDlg& page)
    : frame_(frame), host_(frame.host()), page_(page) {}

int PasswordBatch::checkPasswordByLevel(int passwordLevel, const std::string& password) {
  bool fits = false;
  switch (passwordLevel) {
    case kWeakLevel:
      fits = zyr::checkPasswordWeak(password, kShortMinLength, kMaxLength);
      break;
    case kMediumLevel:
      fits = zyr::checkPasswordMedium(password, kShortMinLength, kMaxLength);
      break;
    default:
      fits = zyr::checkPasswordStrong(password, kStrongMinLength, kMaxLength);
      break;
  }
  return fits ? kPasswordFits : kPasswordRejected;
}

const char* PasswordBatch::refusalKey(const zyr::DeviceInfo& device, const std::string& newPassword) {
  if (device.productSeries != kCameraSeries) return "IDCS_UNSUPPORTED_DEVICETYPE";
  if (device.activated == 0) return "IDCS_DEVICE_NOT_ACTIVATED";
  if (checkPasswordByLevel(device.passwordLevel, newPassword) != kPasswordFits) return "IDCS_PWD_NOT_ERROR";
  return nullptr;
}

bool PasswordBatch::precheck() { return frame_.precheck(user_, password_); }

void PasswordBatch::markReply(BatchHost& host, const QString& mac, int status) {
  if (status == kHttpOk)
    host.setResultSuccess(mac, text("IDCS_SUCCESS_SET"));
  else
    host.setResultFail(mac, BatchFrame::setResultText(status));
}

void PasswordBatch::run(int mode) {
  if (!host_ || (mode != DevicePwdConfigDlg::kUserPasswordMode && mode != DevicePwdConfigDlg::kOnvifAccountMode))
    return;
  if (!precheck()) return;
  BatchHost& host = *host_.get();
  const bool onvif = mode == DevicePwdConfigDlg::kOnvifAccountMode;
  int check = DevicePwdConfigDlg::kPasswordOk;
  if (onvif) {
    QString onvifUser;
    check = page_.checkOnvifAccount(onvifUser, newPassword_);
    onvifUser_ = onvifUser.toStdString();
  } else {
    check = page_.checkPassword(newPassword_);
  }
  if (check == DevicePwdConfigDlg::kFieldEmpty) {
    host.showErrorMessage(text("IDCS_INCOMPLETE_INFO"));
    return;
  }
  if (check == DevicePwdConfigDlg::kPasswordsDiffer) {
    host.showErrorMessage(text("IDCS_PWD_NOT_EQUAL"));
    return;
  }
  if (!onvif && user_ != kPermittedUser) {
    host.showErrorMessage(text("IDCS_USER_NO_PERMISSION"));
    return;
  }
  // The batch holds its own copy now: nothing of the new password stays on the page.
  if (onvif)
    page_.clearOnvifPasswords();
  else
    page_.clearPasswords();
  ZYR_LOG(1, "password batch, mode %d", mode);
  host.forEachCheckedDevice(
      [this, onvif](const zyr::DeviceInfoPtr& device, QTreeWidgetItem* row) { return visit(device, row, onvif); });
}

bool PasswordBatch::visit(const zyr::DeviceInfoPtr& device, QTreeWidgetItem* row, bool onvif) {
  BatchHost& host = *host_.get();
  if (const char* refused = refusalKey(*device, newPassword_.get())) {
    host.setItemResultFail(row, text(refused));
    return true;
  }
  host.setItemResult(row, QString(), text("IDCS_SETTING"));
  const QString mac = QString::fromStdString(device->mac);
  const BatchHost::Pointer guard(host_);
  auto reply = [guard, mac](const std::string&, int status, const XmlDocPtr&) {
    // The manager's worker: the row changes later, on the GUI thread, while the window lives.
    zyr::MainThread::instance()->doClosureTask([guard, mac, status] {
      if (BatchHost* alive = guard.get()) markReply(*alive, mac, status);
    });
  };
  zyr::DeviceManager& manager = zyr::DeviceManager::instance();
  const int queued =
      onvif ? manager.modifyIntegrateUserAsync(device->mac, user_, password_.get(), onvifUser_, newPassword_.get(),
                                               std::move(reply))
            : manager.modifyPasswordAsync(device->mac, user_, password_.get(), newPassword_.get(), std::move(reply));
  if (queued != 0) {
    ZYR_LOG(2, "password change of %s not queued: %d", device->mac.c_str(), queued);
    markReply(host, mac, queued);
  }
  return true;
}
