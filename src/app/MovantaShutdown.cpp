// The main window's shut-down: the close that an upgrade refuses, and the orderly stop of
// everything the window started.
#include <unistd.h>

#include <QCloseEvent>
#include <QTimer>

#include "app/DeviceDetailsQueue.h"
#include "app/DeviceFeed.h"
#include "app/Movanta.h"
#include "app/batches/ActivationBatch.h"
#include "app/batches/FirmwareUpgradeBatch.h"
#include "app/batches/MovantaUpgradeListener.h"
#include "app/batches/NetworkConfigBatch.h"
#include "app/batches/SessionWorkPool.h"
#include "app/preview/CWaitDlg.h"
#include "app/preview/PreviewWorker.h"
#include "app/preview/VideoView.h"
#include "app/tree/DeviceList.h"
#include "core/text/IniFile.h"
#include "core/text/Language.h"
#include "device/search/CDrelixManage.h"
#include "device/upgrade/UpgradeBlockDigests.h"
#include "device/upgrade/UpgradeManager.h"
#include "log/LogObject.h"
#include "preview/session/CDeviceManager.h"
#include "widgets/dialogs/CMessageDlg.h"
#include "widgets/frames/NcFramelessHelper.h"
#include "widgets/lists/VistaTreeWidget.h"

namespace {

constexpr int kPreviewWorkerWaitMs = 5000;

}  // namespace

Movanta::~Movanta() { destroy(); }

void Movanta::closeEvent(QCloseEvent* event) {
  if (firmwareBatch_ && firmwareBatch_->refuseClose()) {
    event->ignore();
    return;
  }
  destroy();
  QDialog::closeEvent(event);
  if (!zyr::appIniFile().readBool("SafeExit", false, "CONFIG")) endProcess(0);
}

void Movanta::destroy() {
  if (destroyed_) return;
  destroyed_ = true;
  ZYR_LOG(1, "destroy");
  stopping_ = true;
  // Events already queued for the window are dropped with the later ones.
  if (feed_) feed_->stop();
  // Column settings changed in the last moments are still waiting for their timer.
  saveColumnSettings();

  if (deviceTimeTimer_) deviceTimeTimer_->stop();
  if (netConfigTimer_) netConfigTimer_->stop();
  if (tickTimer_) tickTimer_->stop();
  if (waitTimer_) waitTimer_->stop();

  // The network worker logs in and sends through the search: it ends before either stops.
  if (networkBatch_) networkBatch_->stopAndJoin();

  spareThread_.requestStop();
  deviceTimeThread_.requestStop();
  if (detailsQueue_) detailsQueue_->clear();
  // Activations and question requests under way finish (each is bounded by its time-out); the
  // rest is dropped, and no worker outlives the window.
  if (activationBatch_) activationBatch_->stop();

  UpgradeManager& upgrades = UpgradeManager::instance();
  upgrades.stop();
  // The search library stops first: once it has, no search callback runs and its asynchronous
  // work is drained, so the observer can go without a call still under way on the search thread.
  if (feed_ && feed_->isSearchAttached()) {
    CDrelixManage::Instance().Shutdown();
    feed_->detachSearch();
  }
  // The time and on-screen text calls still running end here (each is bounded by its device
  // link's deadlines); queued ones are dropped, and nothing of the pool outlives the window.
  if (sessionPool_) sessionPool_->stop();
  // So do the name and time requests still under way; their results find the window stopping.
  deviceTimeThread_.stop(false);
  spareThread_.stop(false);
  if (feed_) feed_->detachSessions();
  upgrades.stopAndWait();
  // Only the transfers wait for the block digests: with them ended, the digest threads go too.
  UpgradeBlockDigests::stopWorkers();
  // The listener is freed with the window: the manager must not hold it any longer.
  if (upgradeListener_) upgrades.removeListener(upgradeListener_.get());

  // A preview start under way gets its time to end; the window does not wait longer than that.
  if (previewWorker_) previewWorker_->shutdown(kPreviewWorkerWaitMs);
  CDeviceManager::GetInstance()->StopPreview();
  CDeviceManager::GetInstance()->ShutdownPreview();

  if (frameless_) frameless_->detachWidget(this);
  if (deviceList_) deviceList_->records().forgetNames();
  clearDevices(false);
  ZYR_LOG(1, "destroyed");
  GetLogInstance()->flush();
}

bool Movanta::holdsWorkerThreads() const {
  const std::thread::id none;
  return deviceTimeThread_.threadId() != none || spareThread_.threadId() != none;
}

void Movanta::endProcess(int code) {
  // Everything the window wrote to the profiles is on disk already (each write replaces the
  // file before it returns); the log is the one buffer left.
  ZYR_LOG(1, "pid: %d, app exit %d", static_cast<int>(::getpid()), code);
  GetLogInstance()->flush();
  ::_exit(code);
}
