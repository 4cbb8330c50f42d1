#include "app/batches/BatchFrame.h"

#include "app/batches/BatchHost.h"
#include "app/batches/BatchOperation.h"
#include "app/model/ResultCodes.h"
#include "app/model/UpdateInfo.h"
#include "core/text/Language.h"

namespace {

constexpr int kFirmwareKind = 0;
constexpr int kFirstSettingKind = 1;
constexpr int kLastSettingKind = 8;

QString text(const char* key) { return key ? zyr::Language::instance().text(key) : QString(); }

}  // namespace

QString BatchFrame::resultText(int code) { return text(resultcodes::resultKey(code)); }
QString BatchFrame::loginResultText(int code) { return text(resultcodes::loginResultKey(code)); }
QString BatchFrame::setResultText(int status) { return text(resultcodes::setResultKey(status)); }
QString BatchFrame::activationResultText(int code) { return text(resultcodes::activationResultKey(code)); }

int BatchFrame::countCheckedDevices() {
  int checked = 0;
  host_.forEachTickedRow([&](const OnliveDeviceInfoPtr&, QTreeWidgetItem*) {
    ++checked;
    return true;
  });
  expectedCount_ = checked;
  doneCount_ = 0;
  return checked;
}

bool BatchFrame::startChecks() {
  host_.clearItemStates();
  if (countCheckedDevices() != 0) return true;
  host_.showErrorMessage(text("IDCS_CHOOSE_DEVICE"));
  return false;
}

bool BatchFrame::takeCredentials(std::string& user, zyr::SecretText& password) {
  if (host_.getCurrentUserPassword(user, password)) return true;
  host_.showErrorMessage(text("IDCS_USER_PWD_EMPTY"));
  return false;
}

bool BatchFrame::precheck(std::string& user, zyr::SecretText& password) {
  return startChecks() && takeCredentials(user, password);
}

std::vector<_update_Info> BatchFrame::prepareUpdateList(const QString& user, const QString& password, int kind) {
  std::vector<_update_Info> entries;
  const QString ready = text("IDCS_UPDATE_READY");
  const QString setting = text("IDCS_SETTING");
  host_.forEachTickedRow([&](const OnliveDeviceInfoPtr& device, QTreeWidgetItem* row) {
    if (!device || device->typeCode == DeviceTypeCode::kOnvif) return true;
    if (kind == kFirmwareKind) {
      host_.setItemResult(row, QLatin1String(kResultUpdateIcon), ready);
    } else if (kind >= kFirstSettingKind && kind <= kLastSettingKind) {
      if (device->typeCode == DeviceTypeCode::kDvr || device->typeCode == DeviceTypeCode::kNvr) return true;
      host_.setItemResult(row, QString(), setting);
    }
    entries.push_back(_update_Info::fromDevice(*device, user, password));
    return true;
  });
  return entries;
}

bool BatchFrame::run(BatchOperation& batch) {
  if (!startChecks()) return false;
  std::string user;
  zyr::SecretText password;
  if (batch.checksCredentialsFirst() && !takeCredentials(user, password)) return false;
  if (const QString error = batch.pageCheck(); !error.isEmpty()) {
    host_.showErrorMessage(zyr::Language::instance().text(error.toLatin1().constData()));
    return false;
  }
  if (!batch.checksCredentialsFirst() && !takeCredentials(user, password)) return false;
  if (!batch.prepare(expectedCount_)) return false;

  const std::vector<_update_Info> entries =
      prepareUpdateList(QString::fromStdString(user), QString::fromStdString(password.get()), batch.kind());
  if (batch.holdsBusy()) {
    // The results count against the ticked rows; a refused device counts as done at once.
    batchToken_ = host_.beginBusy();
  }
  if (const char* name = batch.logName()) batch.setTally(BatchTally::start(name, static_cast<int>(entries.size())));
  int refused = 0;
  for (const _update_Info& entry : entries) {
    if (batch.needsActivation() && !entry.passesActivationRule()) {
      host_.setResultFail(QString::fromUtf8(entry.mac), text("IDCS_DEVICE_NOT_ACTIVATED"));
      batch.recordOutcome(BatchTally::Outcome::kFailed);
      ++refused;
      continue;
    }
    batch.send(entry);
  }
  if (batch.holdsBusy()) {
    // Ticked rows that never made the list (no record, ONVIF) and refused ones send nothing.
    doneCount_ += refused + (expectedCount_ - static_cast<int>(entries.size()));
    if (doneCount_ >= expectedCount_) leaveBusy();
  }
  return true;
}

void BatchFrame::onStepDone() {
  ++doneCount_;
  if (doneCount_ >= expectedCount_) leaveBusy();
}

void BatchFrame::leaveBusy() {
  if (host_.endBusy(batchToken_)) batchToken_ = BusyState::kNoToken;
}
