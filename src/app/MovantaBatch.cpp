// The frame every batch runs in, and how outcomes reach the rows: the pre-checks, the batch list,
// the eligibility rule, the result texts, the busy state, the preview message and the spinner.
#include <QTabWidget>
#include <QThread>
#include <QTimer>
#include <array>

#include "app/Movanta.h"
#include "app/batches/ActivationBatch.h"
#include "app/batches/BatchOperation.h"
#include "app/batches/DatetimeConfigBatch.h"
#include "app/batches/ImageConfigBatch.h"
#include "app/batches/OsdConfigBatch.h"
#include "app/batches/PasswordBatch.h"
#include "app/batches/SessionWorkPool.h"
#include "app/batches/VideoStreamConfigBatch.h"
#include "app/batches/ZoneConfigBatch.h"
#include "app/model/MacKey.h"
#include "app/model/ResultCodes.h"
#include "app/preview/CWaitDlg.h"
#include "app/preview/VideoView.h"
#include "app/tree/DeviceList.h"
#include "app/tree/VistaTreeWidgetItem.h"
#include "core/text/Language.h"
#include "device/search/CDrelixManage.h"
#include "pages/CDeviceActivateDlg.h"
#include "pages/DeviceDatetimeDlg.h"
#include "pages/DeviceImageConfig.h"
#include "pages/DeviceOsdDlg.h"
#include "pages/DeviceVideoConfigPage.h"
#include "pages/DeviceZoneDlg.h"
#include "widgets/buttons/ToolButton.h"
#include "widgets/buttons/ZYRButton.h"
#include "widgets/dialogs/CMessageDlg.h"
#include "widgets/lists/VistaTreeWidget.h"

namespace dc = devicecolumns;

namespace {

constexpr int kWaitTimeoutMs = 8000;
constexpr int kFirmwareKind = 0;
constexpr int kFirstSettingKind = 1;
constexpr int kLastSettingKind = 8;
constexpr int kHttpOk = 200;

constexpr std::array<const char*, 10> kTabTitleKeys = {
    "IDCS_DEVICE_MUL_UPDATE",      "IDCS_DEVICE_MUL_NET_CONFIG",
    "IDCS_DEVICE_MUL_CODE_CONFIG", "IDCS_DEVICE_MUL_PWD_CONFIG",
    "IDS_SET_PIC_PARAM",           "IDS_SET_ZONE",
    "IDCS_SET_DATETIME",           "IDS_SET_OSD",
    "IDS_TAB_PAGE_SETTING",        "IDCS_DEVICE_ACTIVATED",
};

QString text(const char* key) { return key ? zyr::Language::instance().text(key) : QString(); }

}  // namespace

QString Movanta::tabTitle(int index) {
  if (index < 0 || index >= static_cast<int>(kTabTitleKeys.size())) return QString();
  return text(kTabTitleKeys[static_cast<std::size_t>(index)]);
}

QString Movanta::resultText(int code) { return text(resultcodes::resultKey(code)); }
QString Movanta::loginResultText(int code) { return text(resultcodes::loginResultKey(code)); }
QString Movanta::setResultText(int status) { return text(resultcodes::setResultKey(status)); }

// ---- result cells ----

void Movanta::setItemResult(QTreeWidgetItem* row, const QString& iconPath, const QString& resultText) {
  if (!row) return;
  const QSignalBlocker blocker(tree_);
  row->setData(dc::kStatus, Qt::UserRole, iconPath);
  row->setText(dc::kResult, resultText);
}

void Movanta::setItemResultFail(QTreeWidgetItem* row, const QString& resultText) {
  setItemResult(row, QLatin1String(kResultFailIcon), resultText);
}

void Movanta::setResult(const QString& mac, const QString& iconPath, const QString& resultText) {
  if (QThread::currentThread() != thread()) {
    postClosure([this, mac, iconPath, resultText] { setResult(mac, iconPath, resultText); });
    return;
  }
  // A row that left the tree meanwhile is left alone.
  setItemResult(findItemByMac(mac), iconPath, resultText);
}

void Movanta::setResultSuccess(const QString& mac, const QString& resultText) {
  setResult(mac, QLatin1String(kResultSuccessIcon), resultText);
}

void Movanta::setResultFail(const QString& mac, const QString& resultText) {
  setResult(mac, QLatin1String(kResultFailIcon), resultText);
}

void Movanta::clearItemStates() {
  const QSignalBlocker blocker(tree_);
  for (int i = 0; i < tree_->topLevelItemCount(); ++i) {
    QTreeWidgetItem* row = tree_->topLevelItem(i);
    row->setData(dc::kStatus, Qt::UserRole, QVariant());
    row->setText(dc::kResult, QString());
  }
}

// ---- messages, preview text, spinner ----

bool Movanta::showErrorMessage(const QString& message) {
  return showMessage(this, QLatin1String(kErrorIconPath), text("IDCS_ERROR"), message) == 1;
}

void Movanta::showVideoMessage(const QString& message, bool force) {
  videoView_->setText(message);
  videoView_->setUpdatesEnabled(!message.isEmpty() || force);
}

void Movanta::showWaiting(bool on) {
  waitTimer_->stop();
  videoView_->showWaitDlg(on);
  if (on) waitTimer_->start(kWaitTimeoutMs);
}

void Movanta::slot_waitTimeout() {
  waitTimer_->stop();
  showWaiting(false);
}

// ---- busy state ----

BusyState::Token Movanta::beginBusy() {
  const BusyState::Token token = busy_.begin();
  applyBusy(true);
  return token;
}

bool Movanta::endBusy(BusyState::Token token) {
  if (!busy_.end(token)) return false;
  applyBusy(false);
  return true;
}

void Movanta::applyBusy(bool busy) {
  tabWidget_->setEnabled(!busy);
  refreshButton_->setEnabled(!busy);
  allButton_->setEnabled(!busy);
  clearButton_->setEnabled(!busy);
  sameButton_->setEnabled(!busy && sameModelShared_);
  const QSignalBlocker blocker(tree_);
  deviceList_->forEachRow([busy](const QString&, QTreeWidgetItem* row) {
    row->setDisabled(busy);
    return true;
  });
  // Whatever the batch changes may differ from what the page shows: it waits, disabled, for the
  // next click, whichever way the busy state goes.
  imagePage_->resetConfig();
  zonePage_->resetConfig();
  datetimePage_->resetConfig();
  osdPage_->resetConfig();
}

void Movanta::leaveBatchBusy() {
  if (endBusy(batchToken_)) batchToken_ = BusyState::kNoToken;
}

// ---- the frame ----

int Movanta::countCheckedDevices() {
  int checked = 0;
  for (int i = 0; i < tree_->topLevelItemCount(); ++i) {
    const QTreeWidgetItem* row = tree_->topLevelItem(i);
    checked += VistaTreeWidgetItem::isShownRow(row) && row->checkState(dc::kCheck) == Qt::Checked;
  }
  expectedCount_ = checked;
  doneCount_ = 0;
  return checked;
}

bool Movanta::checkedDevicesType(QString& type, DeviceTypeCode* code) const {
  bool first = true;
  bool same = true;
  DeviceTypeCode firstCode = DeviceTypeCode::kUnknown;
  forEachItem([&](const QString& mac, QTreeWidgetItem* row) {
    if (!VistaTreeWidgetItem::isShownRow(row) || row->checkState(dc::kCheck) != Qt::Checked) return true;
    const OnliveDeviceInfoPtr device = findDeviceByMac(mac);
    if (!device) return true;
    if (first) {
      type = device->deviceType;
      firstCode = device->typeCode;
      first = false;
      return true;
    }
    // The series the type comes from decides, whatever language its text is shown in.
    same = device->typeCode == firstCode;
    return same;
  });
  if (code) *code = firstCode;
  return same;
}

bool Movanta::getBatchUserPassword(QString& user, QString& password) const {
  user = userName_;
  password = password_;
  return !user.isEmpty() && !password.isEmpty();
}

bool Movanta::getCurrentUserPassword(QString& user, QString& password) const {
  if (activatePage_ && tabWidget_ && tabWidget_->currentWidget() == activatePage_) {
    zyr::SecretText typed;
    const bool missing = activatePage_->getUserPassword(user, typed);
    password = QString::fromStdString(typed.get());
    return !missing;
  }
  return getBatchUserPassword(user, password);
}

bool Movanta::getCurrentUserPassword(std::string& user, zyr::SecretText& password) const {
  if (activatePage_ && tabWidget_ && tabWidget_->currentWidget() == activatePage_) {
    QString activationUser;
    const bool missing = activatePage_->getUserPassword(activationUser, password);
    user = activationUser.toStdString();
    return !missing;
  }
  return getBatchUserPassword(user, password);
}

void Movanta::setBatchUserPassword(const QString& user, const QString& password) {
  userName_ = user;
  password_ = password;
}

void Movanta::prepareUpdateList(const QString& user, const QString& password, int kind) {
  updateList_.clear();
  const QString ready = text("IDCS_UPDATE_READY");
  const QString setting = text("IDCS_SETTING");
  forEachItem([&](const QString& mac, QTreeWidgetItem* row) {
    if (!VistaTreeWidgetItem::isShownRow(row) || row->checkState(dc::kCheck) != Qt::Checked) return true;
    const OnliveDeviceInfoPtr device = findDeviceByMac(mac);
    if (!device || device->typeCode == DeviceTypeCode::kOnvif) return true;
    if (kind == kFirmwareKind) {
      setItemResult(row, QLatin1String(kResultUpdateIcon), ready);
    } else if (kind >= kFirstSettingKind && kind <= kLastSettingKind) {
      if (device->typeCode == DeviceTypeCode::kDvr || device->typeCode == DeviceTypeCode::kNvr) return true;
      setItemResult(row, QString(), setting);
    }
    updateList_.push_back(_update_Info::fromDevice(*device, user, password, this));
    return true;
  });
}

bool Movanta::runBatch(BatchOperation& batch) {
  clearItemStates();
  if (countCheckedDevices() == 0) {
    showErrorMessage(text("IDCS_CHOOSE_DEVICE"));
    return false;
  }
  QString user;
  QString password;
  const auto credentials = [&] {
    if (getCurrentUserPassword(user, password)) return true;
    showErrorMessage(text("IDCS_USER_PWD_EMPTY"));
    return false;
  };
  if (batch.checksCredentialsFirst() && !credentials()) return false;
  if (const QString error = batch.pageCheck(); !error.isEmpty()) {
    showErrorMessage(zyr::Language::instance().text(error.toLatin1().constData()));
    return false;
  }
  if (!batch.checksCredentialsFirst() && !credentials()) return false;
  if (!batch.prepare(expectedCount_)) return false;

  prepareUpdateList(user, password, batch.kind());
  if (batch.holdsBusy()) {
    // The results count against the ticked rows; a refused device counts as done at once.
    batchToken_ = beginBusy();
  }
  const std::vector<_update_Info> entries = updateList_;
  int refused = 0;
  for (const _update_Info& entry : entries) {
    if (batch.needsActivation() && !entry.passesActivationRule()) {
      setItemResultFail(findItemByMac(QString::fromUtf8(entry.mac)), text("IDCS_DEVICE_NOT_ACTIVATED"));
      ++refused;
      continue;
    }
    batch.send(entry);
  }
  if (batch.holdsBusy()) {
    // Ticked rows that never made the list (no record, ONVIF) and refused ones send nothing.
    doneCount_ += refused + (expectedCount_ - static_cast<int>(entries.size()));
    if (doneCount_ >= expectedCount_) leaveBatchBusy();
  }
  return true;
}

// ---- image batch ----

void Movanta::slot_picParamConfig() {
  ImageConfigBatch batch(*this, *imagePage_);
  runBatch(batch);
}

void Movanta::onSetImageConfigReply(const QString& mac, int status) { markSetReply(mac, status); }

void Movanta::markSetReply(const QString& mac, int status) {
  if (status == kHttpOk)
    setResultSuccess(mac, setResultText(status));
  else
    setResultFail(mac, setResultText(status));
}

// ---- time zone, date and time, on-screen text ----

void Movanta::slot_setZoneConfig() {
  ZoneConfigBatch batch(*sessionPool_, *zonePage_);
  runBatch(batch);
}

void Movanta::slot_setDatetimeConfig() {
  DatetimeConfigBatch batch(*sessionPool_, *datetimePage_);
  runBatch(batch);
}

void Movanta::slot_setOsd() {
  OsdConfigBatch batch(*sessionPool_, *osdPage_);
  runBatch(batch);
}

// ---- the pages' walk of the ticked devices ----

int Movanta::forEachCheckedDevice(const CheckedDeviceFunction& function) {
  if (!tree_ || !function) return 0;
  int count = 0;
  forEachItem([&](const QString&, QTreeWidgetItem* row) {
    if (!VistaTreeWidgetItem::isShownRow(row) || row->checkState(dc::kCheck) != Qt::Checked) return true;
    const QString mac = row->data(dc::kCheck, Qt::UserRole).toString();
    const OnliveDeviceInfoPtr record = findDeviceByMac(mac);
    const std::string deviceMac = record ? record->mac.toStdString() : mac.toStdString();
    const zyr::DeviceInfoPtr known = CDrelixManage::Instance().FindDeviceInfo(deviceMac);
    if (!known) return true;
    ++count;
    // A copy: the page may keep it while the search changes its own.
    return function(std::make_shared<zyr::DeviceInfo>(*known), row);
  });
  return count;
}
// ---- video stream batch ----

void Movanta::slot_codeParamConfig() {
  VideoStreamConfigBatch batch(*this, *videoPage_);
  runBatch(batch);
}

void Movanta::onSetVideoStreamConfigReply(const QString& mac, int status) { markSetReply(mac, status); }

// ---- password batch ----

void Movanta::slot_pwdParamConfig(int mode) {
  PasswordBatch batch(*this, *pwdPage_);
  batch.run(mode);
}

void Movanta::onModifyPasswordReply(const QString& mac, int status) {
  if (QThread::currentThread() != thread()) {
    postClosure([this, mac, status] { onModifyPasswordReply(mac, status); });
    return;
  }
  if (status == kHttpOk)
    setResultSuccess(mac, text("IDCS_SUCCESS_SET"));
  else
    setResultFail(mac, setResultText(status));
}

// ---- activation batch ----

void Movanta::slot_btnActivatedClicked() {
  if (activationBatch_) activationBatch_->run();
}
