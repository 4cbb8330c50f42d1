// The firmware and network batches as the window runs them: their slots and the confirmation
// time-out of network changes.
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
