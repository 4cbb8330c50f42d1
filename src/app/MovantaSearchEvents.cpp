// Search events and session results, from their threads to the rows of the device tree.
#include <QElapsedTimer>
#include <QScrollBar>
#include <QTimer>
#include <algorithm>

#include "app/Movanta.h"
#include "app/batches/NetworkConfigBatch.h"
#include "app/filter/DeviceTypeFilterMenu.h"
#include "app/model/MacKey.h"
#include "app/model/OnliveDeviceInfo.h"
#include "app/model/ResultCodes.h"
#include "app/preview/PreviewWorker.h"
#include "app/tree/VistaTreeWidgetItem.h"
#include "core/text/Language.h"
#include "core/threads/MainThread.h"
#include "device/search/CDrelixManage.h"
#include "device/upgrade/UpgradeManager.h"
#include "log/LogObject.h"
#include "preview/session/CDeviceManager.h"
#include "widgets/lists/VistaTreeWidget.h"

namespace dc = devicecolumns;

namespace {

// How long one pass over the pending search events may hold the GUI thread; what is left waits
// for the next pass, after the window has painted and taken its input.
constexpr qint64 kSearchSliceMs = 15;
// How long the events must have been quiet before the tree is painted.
constexpr int kSearchQuietMs = 3;
// How often the tree is painted while a burst is still being applied.
constexpr qint64 kBurstPaintMs = 100;

}  // namespace

void Movanta::Update(SEARCH_INFO info, CObservable<SEARCH_INFO>*) {
  if (stopping_) return;
  // The end of a pass carries no device and changes no row.
  if (!info.device) return;
  // The window's record is made here, on the search thread; the pending queue owns it and the
  // event until the GUI thread takes them.
  OnliveDeviceInfoPtr record;
  if (info.type != SEARCH_INFO::kRemoved) {
    record = _DEVICE_ONLIVE_INFO_::fromSearch(*info.device);
    record->mac = macKey(record->mac);
    std::lock_guard<std::mutex> lock(nameMutex_);
    const auto it = names_.find(record->mac);
    if (it != names_.end()) record->devName = it->second;
  }
  bool post = false;
  {
    std::lock_guard<std::mutex> lock(pendingMutex_);
    pendingEvents_.emplace_back(std::move(info), std::move(record));
    post = !drainPosted_;
    drainPosted_ = true;
  }
  // If the window goes first, the call is dropped with it.
  if (post) zyr::MainThread::instance()->postClosureTask(this, [this] { drainSearchEvents(); });
}

void Movanta::drainSearchEvents() {
  QElapsedTimer slice;
  slice.start();
  // While events come in, the tree is painted once they have been quiet for a moment, and once in
  // a while during a long burst; not after every pass.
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
  drainingSearch_ = true;
  struct CountsAtEnd {
    Movanta& window;
    ~CountsAtEnd() {
      window.insertNewRows();
      window.drainingSearch_ = false;
      window.updateCountLabels();
    }
  } countsAtEnd{*this};
  std::vector<std::pair<SEARCH_INFO, OnliveDeviceInfoPtr>> events;
  std::size_t next = 0;
  for (;;) {
    if (next == events.size()) {
      events.clear();
      next = 0;
      std::lock_guard<std::mutex> lock(pendingMutex_);
      if (pendingEvents_.empty()) {
        drainPosted_ = false;
        burstEndTimer_->start();
        return;
      }
      events.swap(pendingEvents_);
    }
    if (slice.elapsed() >= kSearchSliceMs) break;
    slot_recvOnlineDeviceInfo(events[next].first, events[next].second);
    ++next;
  }
  // More is to come: painting every slice of thousands of new rows would take longer than the
  // rows themselves. A paint that is due happens before the next pass.
  if (burstPaintClock_.elapsed() >= kBurstPaintMs) {
    tree_->viewport()->setUpdatesEnabled(true);
    burstPaintClock_.restart();
  }
  // Put back what this pass did not reach, ahead of what came in meanwhile, and come back.
  {
    std::lock_guard<std::mutex> lock(pendingMutex_);
    pendingEvents_.insert(pendingEvents_.begin(), std::make_move_iterator(events.begin() + static_cast<long>(next)),
                          std::make_move_iterator(events.end()));
  }
  zyr::MainThread::instance()->postClosureTask(this, [this] { drainSearchEvents(); });
}

void Movanta::Update(MOVANTA::CFG_BLOCK_DATA data, CObservable<MOVANTA::CFG_BLOCK_DATA>*) {
  if (stopping_) return;
  // A preview report is tagged here, on the thread of the job that made it, so that the GUI
  // thread can tell the reports of an overtaken job.
  const std::uint64_t generation = PreviewWorker::generationOfThisThread();
  zyr::MainThread::instance()->postClosureTask(this, [this, data, generation] {
    if (!isStalePreviewReport(data.kind, generation)) slot_recvManagerInfo(data);
  });
}

void Movanta::slot_recvOnlineDeviceInfo(const SEARCH_INFO& info, const OnliveDeviceInfoPtr& record) {
  if (stopping_) return;
  if (!info.device) {
    ZYR_LOG(2, "invalid device info");
    return;
  }
  const std::string searchKey(info.device->key, strnlen(info.device->key, sizeof(info.device->key)));
  if (searchKey.empty()) {
    ZYR_LOG(2, "invalid device mac");
    return;
  }
  switch (info.type) {
    case SEARCH_INFO::kFound:
    case SEARCH_INFO::kChanged: {
      if (!record) return;
      // A device seen for the first time is not in the list: no walk of it.
      if (recordsByMac_.contains(record->mac)) devices_.removeByMac(record->mac);
      devices_.push(record);
      recordsByMac_.insert(record->mac, record);
      addOrUpdateItem(record);
      if (checkNetInfoConfigSucceed(record->dhcpSwitch, record->mac, record->ip, record->mask, record->route)) {
        insertNewRows();
        slot_configNetInfoResult(record->mac, NetworkConfigBatch::kConfigSeen);
      }
      // Only a device with an upgrade task needs the upgrade manager to see its new record.
      if (UpgradeManager::instance().hasTask(searchKey)) {
        if (const zyr::DeviceInfoPtr device = CDrelixManage::Instance().FindDeviceInfo(searchKey))
          UpgradeManager::instance().updateDeviceInfo(device);
      }
      if (info.type == SEARCH_INFO::kFound) UpgradeManager::instance().notifyDeviceOnline(searchKey);
      break;
    }
    case SEARCH_INFO::kRemoved:
      UpgradeManager::instance().notifyDeviceOffline(searchKey);
      // A device that restarts for its upgrade keeps its row and its record.
      if (UpgradeManager::instance().hasTask(searchKey)) return;
      removeItem(macKey(QString::fromLatin1(searchKey.data(), static_cast<qsizetype>(searchKey.size()))));
      break;
    default:
      break;
  }
}

void Movanta::removeItem(const QString& mac) {
  // The new rows of this pass are in the tree before any row leaves it.
  insertNewRows();
  if (QTreeWidgetItem* row = rowsByMac_.take(mac)) {
    if (!previewedMac_.isEmpty() && macKey(previewedMac_) == mac) {
      stopPreview();
      previewedMac_.clear();
    }
    if (VistaTreeWidgetItem::isShownRow(row)) {
      if (row->checkState(dc::kCheck) == Qt::Checked) --checkedRows_;
      --totalRows_;
    }
    if (row->treeWidget()) {
      const QSignalBlocker blocker(tree_);
      delete tree_->takeTopLevelItem(tree_->indexOfTopLevelItem(row));
    } else {
      filteredRows_.erase(std::find(filteredRows_.begin(), filteredRows_.end(), row));
      delete row;
    }
    updateCountLabels();
  }
  const OnliveDeviceInfoPtr gone = recordsByMac_.take(mac);
  if (!gone) return;
  devices_.removeByMac(mac);
  if (gone && !gone->deviceType.isEmpty()) {
    const QString type = gone->deviceType;
    if (!devices_.any([&type](const OnliveDeviceInfoPtr& device) { return device->deviceType == type; }))
      typeMenu_->removeType(type);
  }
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
      }
      setItemResult(row, result == 4 ? success : fail, BatchFrame::activationResultText(result));
      break;
    default:
      break;
  }
}
