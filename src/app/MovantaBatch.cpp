// What the batches ask of the window (BatchHost), and the slots that hand each tab's batch to the
// frame: how outcomes reach the rows, the busy state, messages, the preview message and the spinner.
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

constexpr std::array<const char*, 10> kTabTitleKeys = {
    "IDCS_DEVICE_MUL_UPDATE",      "IDCS_DEVICE_MUL_NET_CONFIG",
    "IDCS_DEVICE_MUL_CODE_CONFIG", "IDCS_DEVICE_MUL_PWD_CONFIG",
    "IDS_SET_PIC_PARAM",           "IDS_SET_ZONE",
    "IDCS_SET_DATETIME",           "IDS_SET_OSD",
    "IDS_TAB_PAGE_SETTING",        "IDCS_DEVICE_ACTIVATED",
};

QString text(const char* key) { return key ? zyr::Language::instance().text(key) : QString(); }

// A tab's batch over what it sends through and the page it reads, run through the frame.
template <typename Batch, typename Through, typename Page>
void runTabBatch(BatchFrame& frame, Through& through, Page& page) {
  Batch batch(through, page);
  frame.run(batch);
}

}  // namespace

QString Movanta::tabTitle(int index) {
  if (index < 0 || index >= static_cast<int>(kTabTitleKeys.size())) return QString();
  return text(kTabTitleKeys[static_cast<std::size_t>(index)]);
}

// ---- result cells ----

void Movanta::setItemResult(QTreeWidgetItem* row, const QString& iconPath, const QString& resultText) {
  if (!row) return;
  const QSignalBlocker blocker(tree_);
  row->setData(dc::kStatus, Qt::UserRole, iconPath);
  // The icon alone says nothing of why: it carries the result text as its tooltip.
  row->setToolTip(dc::kStatus, resultText);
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

// ---- what the batches ask of the window ----

void Movanta::forEachTickedRow(const TickedRowFunction& function) const {
  forEachItem([&](const QString& mac, QTreeWidgetItem* row) {
    if (!VistaTreeWidgetItem::isShownRow(row) || row->checkState(dc::kCheck) != Qt::Checked) return true;
    return function(findDeviceByMac(mac), row);
  });
}

int Movanta::showMessageBox(const QString& iconPath, const QString& title, const QString& message, bool question) {
  return showMessage(this, iconPath, title, message, question);
}

bool Movanta::getCurrentUserPassword(std::string& user, zyr::SecretText& password) const {
  if (activatePage_ && tabWidget_ && currentPage() == activatePage_) {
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

// ---- image batch ----

void Movanta::slot_picParamConfig() { runTabBatch<ImageConfigBatch>(batchFrame_, *this, *imagePage_); }

// ---- time zone, date and time, on-screen text ----

void Movanta::slot_setZoneConfig() { runTabBatch<ZoneConfigBatch>(batchFrame_, *sessionPool_, *zonePage_); }

void Movanta::slot_setDatetimeConfig() { runTabBatch<DatetimeConfigBatch>(batchFrame_, *sessionPool_, *datetimePage_); }

void Movanta::slot_setOsd() { runTabBatch<OsdConfigBatch>(batchFrame_, *sessionPool_, *osdPage_); }

// ---- the pages' walk of the ticked devices ----

int Movanta::forEachCheckedDevice(const CheckedDeviceFunction& function) {
  if (!tree_ || !function) return 0;
  int count = 0;
  forEachTickedRow([&](const OnliveDeviceInfoPtr& record, QTreeWidgetItem* row) {
    const QString mac = row->data(dc::kCheck, Qt::UserRole).toString();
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

void Movanta::slot_codeParamConfig() { runTabBatch<VideoStreamConfigBatch>(batchFrame_, *this, *videoPage_); }

// ---- password batch ----

void Movanta::slot_pwdParamConfig(int mode) {
  PasswordBatch batch(batchFrame_, *pwdPage_);
  batch.run(mode);
}

// ---- activation batch ----

void Movanta::slot_btnActivatedClicked() {
  if (activationBatch_) activationBatch_->run();
}
