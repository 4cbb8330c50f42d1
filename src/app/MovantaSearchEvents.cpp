// Search events and session results, as the device feed hands them over, to the rows of the device tree.
#include <QElapsedTimer>
#include <QScrollBar>
#include <QTimer>

#include "app/DeviceFeed.h"
#include "app/Movanta.h"
#include "app/filter/DeviceTypeFilterMenu.h"
#include "app/model/MacKey.h"
#include "app/tree/DeviceList.h"
#include "core/text/Language.h"
#include "core/threads/MainThread.h"
#include "device/search/CDrelixManage.h"
#include "device/upgrade/UpgradeManager.h"
#include "log/LogObject.h"
#include "widgets/lists/VistaTreeWidget.h"

namespace dc = devicecolumns;

namespace {

// How long the events must have been quiet before the tree is painted.
constexpr int kSearchQuietMs = 3;
// How often the tree is painted while a burst is still being applied.
constexpr qint64 kBurstPaintMs = 100;

}  // namespace

void Movanta::connectFeed() {
  // The rows change first: whoever connects later (the network batch) finds them in place.
  connect(feed_.get(), &DeviceFeed::searchSliceStarted, this, &Movanta::beginSearchSlice);
  connect(feed_.get(), &DeviceFeed::deviceSeen, this, &Movanta::slot_recvOnlineDeviceInfo);
  connect(feed_.get(), &DeviceFeed::deviceGone, this, &Movanta::slot_deviceGone);
  connect(feed_.get(), &DeviceFeed::searchSliceEnded, this, &Movanta::endSearchSlice);
  connect(feed_.get(), &DeviceFeed::sessionResult, this,
          [this](const MOVANTA::CFG_BLOCK_DATA& data, quint64 generation) {
            if (!isStalePreviewReport(data.kind, generation)) slot_recvManagerInfo(data);
          });
}

void Movanta::beginSearchSlice() {
  // While events come in, the tree is painted once they have been quiet for a moment, and once in
  // a while during a long burst; not after every slice.
  if (!burstEndTimer_) {
    burstEndTimer_ = new QTimer(this);
    burstEndTimer_->setSingleShot(true);
    burstEndTimer_->setInterval(kSearchQuietMs);
    connect(burstEndTimer_, &QTimer::timeout, this, [this] {
      burstPaintClock_.invalidate();
      tree_->viewport()->setUpdatesEnabled(true);
    });
  }
  burstEndTimer_->stop();
  if (!burstPaintClock_.isValid()) burstPaintClock_.start();
  tree_->viewport()->setUpdatesEnabled(false);
  deviceList_->holdNewRows(true);
}

void Movanta::endSearchSlice(bool more) {
  if (!more) {
    burstEndTimer_->start();
  } else if (burstPaintClock_.elapsed() >= kBurstPaintMs) {
    // Painting every slice of thousands of new rows would take longer than the rows themselves. A
    // paint that is due happens before the next slice.
    tree_->viewport()->setUpdatesEnabled(true);
    burstPaintClock_.restart();
  }
  deviceList_->holdNewRows(false);
  updateCountLabels();
}

void Movanta::slot_recvOnlineDeviceInfo(const OnliveDeviceInfoPtr& record, const std::string& searchKey,
                                        bool firstSeen) {
  if (stopping_ || !record) return;
  addOrUpdateItem(record);
  // Only a device with an upgrade task needs the upgrade manager to see its new record.
  if (UpgradeManager::instance().hasTask(searchKey)) {
    if (const zyr::DeviceInfoPtr device = CDrelixManage::Instance().FindDeviceInfo(searchKey))
      UpgradeManager::instance().updateDeviceInfo(device);
  }
  if (firstSeen) UpgradeManager::instance().notifyDeviceOnline(searchKey);
}

void Movanta::slot_deviceGone(const QString& mac, const std::string& searchKey) {
  if (stopping_) return;
  UpgradeManager::instance().notifyDeviceOffline(searchKey);
  // A device that restarts for its upgrade keeps its row and its record.
  if (UpgradeManager::instance().hasTask(searchKey)) return;
  removeItem(mac);
}

void Movanta::removeItem(const QString& mac) {
  if (!previewedMac_.isEmpty() && macKey(previewedMac_) == macKey(mac) && deviceList_->row(mac)) {
    stopPreview();
    previewedMac_.clear();
  }
  const DeviceList::Removed gone = deviceList_->remove(mac);
  if (gone.hadRow) updateCountLabels();
  if (gone.record && !gone.record->deviceType.isEmpty() && !deviceList_->records().anyOfType(gone.record->deviceType))
    typeMenu_->removeType(gone.record->deviceType);
}

void Movanta::searchSoonAfterActivation() {
  // One pass for a whole batch of activations: the first success starts the wait, later ones
  // join it.
  if (activationSearchPending_ || stopping_) return;
  activationSearchPending_ = true;
  QTimer::singleShot(kActivationSearchDelayMs, this, [this] {
    activationSearchPending_ = false;
    if (!stopping_) CDrelixManage::Instance().SearchManual();
  });
}

void Movanta::slot_recvManagerInfo(MOVANTA::CFG_BLOCK_DATA data) {
  if (stopping_) return;
  switch (data.kind) {
    case MOVANTA::kCfgPreviewResult:
    case MOVANTA::kCfgConfigRead:
      tree_->setEnabled(true);
      break;
    case MOVANTA::kCfgPreviewStopped:
      previewedMac_.clear();
      // The stop of a device without a picture leaves its reason over the preview.
      showVideoMessage(previewMessage_, true);
      showWaiting(false);
      return;
    case MOVANTA::kCfgPreviewStarting:
      showWaiting(true);
      return;
    default:
      break;
  }
  const QString mac = QString::fromUtf8(data.mac, static_cast<qsizetype>(strnlen(data.mac, sizeof(data.mac))));
  const int result = data.value;
  QTreeWidgetItem* row = findItemByMac(mac);
  const OnliveDeviceInfoPtr device = row ? findDeviceByMac(mac) : nullptr;
  if (row && !device) ZYR_LOG(2, "not found device, mac: %s", data.mac);
  if (!row || !device) {
    // A lost answer never keeps the window locked.
    batchFrame_.leaveBusy();
    return;
  }
  const QString success = QLatin1String(kResultSuccessIcon);
  const QString fail = QLatin1String(kResultFailIcon);
  const QString text = BatchFrame::resultText(result);
  switch (data.kind) {
    case MOVANTA::kCfgPreviewResult:
      // Only the previewed device's own row changes; another row's text stays as it is.
      if (result == 1) {
        previewedMac_ = macKey(mac);
        setItemResult(row, success, text);
        showVideoMessage(QString(), true);
      } else {
        if (macKey(previewedMac_) == macKey(mac)) previewedMac_.clear();
        setItemResult(row, fail, text);
        showVideoMessage(text, false);
      }
      showWaiting(false);
      break;
    case MOVANTA::kCfgBatchStep:
      setItemResult(row, result == 2 ? success : fail, text);
      batchFrame_.onStepDone();
      break;
    case MOVANTA::kCfgFramedSetting:
      setItemResult(row, result == 4 ? success : fail, text);
      break;
    case MOVANTA::kCfgActivation:
      if (result == 4) {
        const QSignalBlocker blocker(tree_);
        row->setText(dc::kActivated, zyr::Language::instance().text("IDCS_DEV_YES_ACTIVATED"));
        // The device is activated now: the window's record says so at once, so that the preview
        // takes it, and a search pass soon brings the search's records (which the batches take)
        // the device's own word.
        device->activated = true;
        searchSoonAfterActivation();
      }
      setItemResult(row, result == 4 ? success : fail, BatchFrame::activationResultText(result));
      break;
    default:
      break;
  }
}
