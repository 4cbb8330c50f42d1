#include "app/batches/FirmwareUpgradeBatch.h"

#include <cstring>

#include "app/Movanta.h"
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

const char* resultKey(int status) {
  switch (status) {
    case kUpgradeSuccess:
      return "IDCS_SUCCESS_UPDATE";
    case kUpgradeInvalidPackage:
      return "IDCS_UPDATE_ERROR";
    case kUpgradeWrongCredentials:
      return "IDCS_USERPWD_ERROR";
    default:
      return "IDCS_UPDATE_FAIL";
  }
}

bool isRecorder(DeviceTypeCode code) { return code == DeviceTypeCode::kDvr || code == DeviceTypeCode::kNvr; }

}  // namespace

QString FirmwareUpgradeBatch::pageCheck() {
  Movanta* const window = window_.data();
  if (!window) return QStringLiteral("IDCS_CHOOSE_DEVICE");
  QString typeText;
  DeviceTypeCode type = DeviceTypeCode::kUnknown;
  if (!window->checkedDevicesType(typeText, &type)) return QStringLiteral("IDCS_CHOOSE_NOT_SAME");
  if (type == DeviceTypeCode::kOnvif) return QStringLiteral("IDCS_NOT_SUPPORT");
  type_ = page_.getUpgradeType();
  if (type_ == DeviceUpgradePage::kKernel && isRecorder(type)) return QStringLiteral("IDCS_NOT_SUPPORT_KERNEL");
  if (page_.getUpgradeFile().isEmpty()) return QStringLiteral("IDCS_CHOOSE_FILE");
  CDeviceManager::GetInstance()->setUpgradeType(type_);
  return QString();
}

bool FirmwareUpgradeBatch::prepare(int) {
  Movanta* const window = window_.data();
  if (!window) return false;
  macs_.clear();
  token_ = window->beginBusy();
  // Through the preview worker, as every stop: the GUI thread never waits for a start under way,
  // and a start still queued there is dropped rather than run during the upgrade.
  window->stopPreview();
  window->showVideoMessage(QString(), true);
  const int read = UpgradeManager::instance().setPackageFile(page_.getUpgradeFile().toStdWString());
  if (read != 0) {
    // Upgrades of an earlier batch still under way keep their own rows: only this batch is told.
    ZYR_LOG(2, "upgrade package not read: %d", read);
    Movanta::showMessage(window, QLatin1String(kErrorIconPath), text("IDCS_ERROR"), text("IDCS_UPDATE_FILE_ERROR"));
    leaveBusy();
    return false;
  }
  return true;
}

void FirmwareUpgradeBatch::send(const _update_Info& entry) {
  Movanta* const window = window_.data();
  if (!window) return;
  const std::string mac(entry.mac, strnlen(entry.mac, sizeof(entry.mac)));
  const DeviceSearchRecordPtr found = CDrelixManage::Instance().FindDevice(mac);
  if (!found) {
    // Gone from the search since the row was ticked: nothing to reach.
    window->setResultFail(QString::fromStdString(mac), text("IDCS_UPDATE_FAIL"));
    return;
  }
  auto device = std::make_shared<zyr::DeviceInfo>();
  ConvertSearchInfoToDeviceInfo(*found, *device);
  zyr::SecretText password;
  password.assign(entry.password, strnlen(entry.password, sizeof(entry.password)));
  const std::string user(entry.user, strnlen(entry.user, sizeof(entry.user)));
  if (UpgradeManager::instance().addTask(device, user, password.get(), type_, 0))
    macs_.insert(macKey(QString::fromStdString(mac)));
  else
    window->setResultFail(QString::fromStdString(mac), text("IDCS_UPDATE_FAIL"));
}

void FirmwareUpgradeBatch::start() {
  Movanta* const window = window_.data();
  if (!window) return;
  if (macs_.isEmpty()) {
    // Every ticked device was left out: the rows say why, and the window does not wait.
    Movanta::showMessage(window, QLatin1String(kErrorIconPath), text("IDCS_ERROR"), text("IDCS_NO_DEVICE_TO_UPDATE"));
    leaveBusy();
    return;
  }
  ZYR_LOG(1, "firmware upgrade of %lld devices, type %d", static_cast<long long>(macs_.size()), type_);
  UpgradeManager::instance().start();
}

bool FirmwareUpgradeBatch::ownsRow(const QString& mac) const { return macs_.contains(macKey(mac)); }

void FirmwareUpgradeBatch::onAttempt(const QString& mac) {
  Movanta* const window = window_.data();
  if (!window || !ownsRow(mac)) return;
  window->setResult(mac, QLatin1String(kResultUpdateIcon), text("IDCS_UPDATING"));
}

void FirmwareUpgradeBatch::onPercent(const QString& mac, int percent) {
  Movanta* const window = window_.data();
  if (!window || !ownsRow(mac)) return;
  window->setResult(mac, QLatin1String(kResultUpdateIcon), text("IDCS_UPDATE_PROGRESS").arg(percent));
}

void FirmwareUpgradeBatch::onResult(const QString& mac, int status) {
  Movanta* const window = window_.data();
  if (!window) return;
  if (ownsRow(mac)) {
    if (status == kUpgradeSuccess)
      window->setResultSuccess(mac, text(resultKey(status)));
    else
      window->setResultFail(mac, text(resultKey(status)));
  }
  if (!UpgradeManager::instance().isUpgrading()) leaveBusy();
}

void FirmwareUpgradeBatch::leaveBusy() {
  Movanta* const window = window_.data();
  if (window && window->endBusy(token_)) token_ = BusyState::kNoToken;
}
