#include "app/batches/FirmwareUpgradeBatch.h"

#include <cstring>

#include "app/model/MacKey.h"
#include "app/model/UpdateInfo.h"
#include "core/crypto/Wiped.h"
#include "core/text/Language.h"
#include "device/search/CDrelixManage.h"
#include "device/upgrade/UpgradeManager.h"
#include "device/upgrade/UpgradeStatus.h"
#include "log/LogObject.h"
#include "pages/DeviceUpgradePage.h"
#include "preview/session/CDeviceManager.h"
#include "widgets/dialogs/CMessageDlg.h"

namespace {

QString text(const char* key) { return zyr::Language::instance().text(key); }

bool isRecorder(DeviceTypeCode code) { return code == DeviceTypeCode::kDvr || code == DeviceTypeCode::kNvr; }

}  // namespace

QString FirmwareUpgradeBatch::pageCheck() {
  if (!host_) return QStringLiteral("IDCS_CHOOSE_DEVICE");
  DeviceTypeCode type = DeviceTypeCode::kUnknown;
  if (!checkedDevicesType(type)) return QStringLiteral("IDCS_CHOOSE_NOT_SAME");
  if (type == DeviceTypeCode::kOnvif) return QStringLiteral("IDCS_NOT_SUPPORT");
  type_ = page_.getUpgradeType();
  if (type_ == DeviceUpgradePage::kKernel && isRecorder(type)) return QStringLiteral("IDCS_NOT_SUPPORT_KERNEL");
  if (page_.getUpgradeFile().isEmpty()) return QStringLiteral("IDCS_CHOOSE_FILE");
  CDeviceManager::GetInstance()->setUpgradeType(type_);
  return QString();
}

bool FirmwareUpgradeBatch::prepare(int) {
  BatchHost* const host = host_.get();
  if (!host) return false;
  macs_.clear();
  token_ = host->beginBusy();
  // Through the preview worker, as every stop: the GUI thread never waits for a start under way,
  // and a start still queued there is dropped rather than run during the upgrade.
  host->stopPreview(QString());
  host->showVideoMessage(QString(), true);
  const int read = UpgradeManager::instance().setPackageFile(page_.getUpgradeFile().toStdWString());
  if (read != 0) {
    // Upgrades of an earlier batch still under way keep their own rows: only this batch is told.
    ZYR_LOG(2, "upgrade package not read: %d", read);
    host->showErrorMessage(text("IDCS_UPDATE_FILE_ERROR"));
    leaveBusy();
    return false;
  }
  return true;
}

void FirmwareUpgradeBatch::send(const _update_Info& entry) {
  BatchHost* const host = host_.get();
  if (!host) return;
  const std::string mac(entry.mac, strnlen(entry.mac, sizeof(entry.mac)));
  const DeviceSearchRecordPtr found = CDrelixManage::Instance().FindDevice(mac);
  if (!found) {
    // Gone from the search since the row was ticked: nothing to reach.
    host->setResultFail(QString::fromStdString(mac), text("IDCS_UPDATE_FAIL"));
    return;
  }
  auto device = std::make_shared<zyr::DeviceInfo>();
  ConvertSearchInfoToDeviceInfo(*found, *device);
  if (UpgradeManager::instance().addTask(device, entry.user, entry.password.get(), type_, 0))
    macs_.insert(macKey(QString::fromStdString(mac)));
  else
    host->setResultFail(QString::fromStdString(mac), text("IDCS_UPDATE_FAIL"));
}

void FirmwareUpgradeBatch::start() {
  BatchHost* const host = host_.get();
  if (!host) return;
  if (macs_.isEmpty()) {
    // Every ticked device was left out: the rows say why, and the window does not wait.
    host->showErrorMessage(text("IDCS_NO_DEVICE_TO_UPDATE"));
    leaveBusy();
    return;
  }
  ZYR_LOG(1, "firmware upgrade of %lld devices, type %d", static_cast<long long>(macs_.size()), type_);
  UpgradeManager::instance().start();
}

bool FirmwareUpgradeBatch::checkedDevicesType(DeviceTypeCode& code) const {
  const BatchHost* const host = host_.get();
  if (!host) return true;
  bool first = true;
  bool same = true;
  code = DeviceTypeCode::kUnknown;
  host->forEachTickedRow([&](const OnliveDeviceInfoPtr& device, QTreeWidgetItem*) {
    if (!device) return true;
    if (first) {
      code = device->typeCode;
      first = false;
      return true;
    }
    // The series the type comes from decides, whatever language its text is shown in.
    same = device->typeCode == code;
    return same;
  });
  return same;
}

const char* FirmwareUpgradeBatch::resultKey(int status) {
  switch (status) {
    case kUpgradeSuccess:
      return "IDCS_SUCCESS_UPDATE";
    case kUpgradeInvalidPackage:
      // The package check found a file that is no package, or one for another model or kind.
      return "IDCS_UPDATE_PACKAGE_REFUSED";
    case kUpgradeUnsupportedDevice:
      return "IDCS_UNSUPPORTED_DEVICETYPE";
    case kUpgradeWrongCredentials:
      return "IDCS_USERPWD_ERROR";
    case kUpgradeLoginRefused:
      return "IDCS_REFUSE";
    default:
      return "IDCS_UPDATE_FAIL";
  }
}

bool FirmwareUpgradeBatch::ownsRow(const QString& mac) const { return macs_.contains(macKey(mac)); }

void FirmwareUpgradeBatch::onAttempt(const QString& mac) {
  BatchHost* const host = host_.get();
  if (!host || !ownsRow(mac)) return;
  // The row's own state: each try (a lost link tries again) first reaches the device.
  host->setResult(mac, QLatin1String(kResultUpdateIcon), text("IDCS_UPDATE_CONNECTING"));
}

void FirmwareUpgradeBatch::onPercent(const QString& mac, int percent) {
  BatchHost* const host = host_.get();
  if (!host || !ownsRow(mac)) return;
  host->setResult(mac, QLatin1String(kResultUpdateIcon), text("IDCS_UPDATE_PROGRESS").arg(percent));
}

void FirmwareUpgradeBatch::onResult(const QString& mac, int status) {
  BatchHost* const host = host_.get();
  if (!host) return;
  if (ownsRow(mac)) {
    if (status == kUpgradeSuccess)
      host->setResultSuccess(mac, text(resultKey(status)));
    else
      host->setResultFail(mac, text(resultKey(status)));
  }
  if (!UpgradeManager::instance().isUpgrading()) leaveBusy();
}

void FirmwareUpgradeBatch::leaveBusy() {
  BatchHost* const host = host_.get();
  if (host && host->endBusy(token_)) token_ = BusyState::kNoToken;
  // The close is refused only while an upgrade runs: its box goes with its reason.
  if (closeRefusal_ && !UpgradeManager::instance().isUpgrading()) closeRefusal_->close();
}

bool FirmwareUpgradeBatch::refuseClose() {
  if (!UpgradeManager::instance().isUpgrading()) return false;
  if (closeRefusal_) {
    closeRefusal_->raise();
    return true;
  }
  BatchHost* const host = host_.get();
  auto* box = new CMessageDlg(host ? host->hostWidget() : nullptr);
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->setMessage(text("IDCS_ERROR"), QLatin1String(kErrorIconPath), text("IDCS_UPDATING"), MessageButtons::Ok);
  closeRefusal_ = box;
  // Not exec(): the GUI thread goes on showing the upgrade's rows, and the box closes itself
  // when the last upgrade ends.
  box->open();
  return true;
}
