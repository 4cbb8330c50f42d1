// The side toolbar's part of the main window: the panel itself, the factory recovery of one
// camera and the choice of the network adapter the search runs on.
#include "app/Movanta.h"
#include "app/model/MacKey.h"
#include "app/preview/PreviewWorker.h"
#include "app/toolbar/SideToolbar.h"
#include "core/text/Language.h"
#include "device/search/CDrelixManage.h"
#include "log/LogObject.h"
#include "platform/search/DrelixSearch.h"
#include "widgets/dialogs/CMessageDlg.h"

namespace {

QString text(const char* key) { return zyr::Language::instance().text(key); }

}  // namespace

void Movanta::buildSideToolbar() {
  previewWorker_ = std::make_unique<PreviewWorker>();
  sideToolbar_ = new SideToolbar(this);
  sideToolbar_->setObjectName(QStringLiteral("sideToolbar"));
  videoView_ = sideToolbar_->videoView();
  connect(sideToolbar_, &SideToolbar::sig_factoryRecovery, this, &Movanta::slot_btnRestoreClicked);
  connect(sideToolbar_, &SideToolbar::sig_networkAdapterChanged, this, &Movanta::slot_networkAdapterChanged);
  connect(sideToolbar_, &SideToolbar::sig_exportDeviceInfo, this, &Movanta::slot_btnExportClicked);
}

void Movanta::slot_btnRestoreClicked() {
  const QString mac = sideToolbar_->factoryRecoveryMacText().toUpper();
  const auto error = [this](const char* key) {
    showMessage(this, QLatin1String(kErrorIconPath), text("IDCS_ERROR"), text(key));
  };
  if (mac.isEmpty()) {
    error("IDCS_MAC_EMPTY");
    return;
  }
  const QTreeWidgetItem* row = findItemByMac(mac);
  const OnliveDeviceInfoPtr device = row ? findDeviceByMac(mac) : nullptr;
  if (row && !device) ZYR_LOG(2, "no found device, mac: %s", mac.toUtf8().constData());
  if (!device) {
    error("IDCS_DEVICE_NOT_EXIST");
    return;
  }
  // The type code decides, so a camera is known as one in every language.
  if (device->typeCode != DeviceTypeCode::kIpc) {
    error("IDCS_ONLY_SUPPORT_IPC");
    return;
  }
  // A restore wipes the camera's settings: the user confirms it for the device named.
  const QString question = text("IDCS_RESTORE_CONFIRM").arg(device->devName, device->ip, device->mac);
  if (showMessage(this, QLatin1String(kWarningIconPath), text("IDCS_WARNING"), question, true) != 1) return;

  // The library waits for the camera's answer; the GUI thread does not.
  sideToolbar_->setFactoryRecoveryEnabled(false);
  const bool posted = CDrelixManage::Instance().RestoreDefaultAsync(
      device->mac.toStdString(), [this](const std::string& restored, int result) {
        const QString restoredMac = QString::fromStdString(restored);
        postClosure([this, restoredMac, result] { showRestoreResult(restoredMac, result); });
      });
  if (!posted) showRestoreResult(device->mac, CDrelixManage::kRequestCancelled);
}

void Movanta::showRestoreResult(const QString& mac, int result) {
  if (stopping_) return;
  sideToolbar_->setFactoryRecoveryEnabled(true);
  // Only the library's own success code is a success.
  if (result == kDrelixOk) {
    ZYR_LOG(1, "restored defaults, mac: %s", mac.toUtf8().constData());
    showMessage(this, QLatin1String(kInformationIconPath), text("IDCS_TIPS"), text("IDCS_RESTORE_SUCCESS"));
    sideToolbar_->setFactoryRecoveryMacText(QString());
    return;
  }
  ZYR_LOG(2, "restore failed: %d, mac: %s", result, mac.toUtf8().constData());
  showMessage(this, QLatin1String(kErrorIconPath), text("IDCS_ERROR"), text("IDCS_RESTORE_ERROR"));
}

void Movanta::slot_networkAdapterChanged(const QString& adapter) {
  ZYR_LOG(1, "search adapter: %s", adapter.isEmpty() ? "all" : adapter.toLatin1().constData());
  // The search forgot its devices with the old adapter; rows of devices it no longer knows could
  // not be operated, so the list starts again with what answers on the new one.
  clearAndSearchAgain();
}

void Movanta::slot_btnExportClicked() {
  const QString password = sideToolbar_->exportPassword();
  sideToolbar_->clearExportPassword();
  exportDeviceList(password);
}
