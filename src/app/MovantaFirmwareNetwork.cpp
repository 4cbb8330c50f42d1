// The firmware and network batches as the window runs them: their slots, the upgrade reports and
// the confirmation time-out of network changes.
#include "app/batches/FirmwareUpgradeBatch.h"
#include "app/Movanta.h"
#include "app/batches/NetworkConfigBatch.h"
#include "core/text/Language.h"
#include "device/upgrade/UpgradeManager.h"

// ---- firmware ----

void Movanta::slot_update() {
  // The rows of the upgrades under way keep their progress: no second batch while they run.
  if (UpgradeManager::instance().isUpgrading()) {
    showErrorMessage(zyr::Language::instance().text("IDCS_UPDATING"));
    return;
  }
  if (runBatch(*firmwareBatch_)) firmwareBatch_->start();
}

void Movanta::slot_updated(const QString& mac) { firmwareBatch_->onAttempt(mac); }

void Movanta::onUpgradeProgress(const QString& mac) { slot_updated(mac); }

void Movanta::onUpgradePercent(const QString& mac, int percent) { firmwareBatch_->onPercent(mac, percent); }

void Movanta::onUpgradeResult(const QString& mac, int status) { firmwareBatch_->onResult(mac, status); }

// ---- network ----

void Movanta::slot_netParamConfig() {
  // One network batch at a time; the rows of the one under way keep their state.
  if (networkBatch_->isRunning()) {
    showErrorMessage(zyr::Language::instance().text("IDCS_NET_CONFIG_BUSY"));
    return;
  }
  if (runBatch(*networkBatch_)) networkBatch_->start();
}

void Movanta::slot_configNetInfoTimeout() { networkBatch_->settleAtTimeout(); }
