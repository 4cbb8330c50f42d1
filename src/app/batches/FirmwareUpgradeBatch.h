#pragma once

#include <QPointer>
#include <QSet>
#include <QString>

#include "app/batches/BatchHost.h"
#include "app/batches/BatchOperation.h"
#include "app/model/BusyState.h"

class DeviceUpgradePage;
class QDialog;

// The firmware batch: every eligible ticked device of one type gets an upgrade task with the
// page's package and type, and the upgrade manager runs them (up to 32 at once). The window stays
// busy until the last of this batch's upgrades has reported; each report settles only a row of
// this batch. Lives as long as the window; called on the GUI thread.
class FirmwareUpgradeBatch : public BatchOperation {
 public:
  static constexpr int kFirmwareKind = 0;

  FirmwareUpgradeBatch(BatchHost& host, DeviceUpgradePage& page) : host_(host), page_(page) {}

  int kind() const override { return kFirmwareKind; }
  bool checksCredentialsFirst() const override { return false; }
  // One type among the ticked devices, one the upgrade supports, and a package path.
  QString pageCheck() override;
  // Enters the busy state and reads the package; an unreadable one ends the batch, told.
  bool prepare(int tickedCount) override;
  void send(const _update_Info& entry) override;

  // After the frame: starts the upgrades, or, when no device got a task, says so and leaves the
  // busy state.
  void start();
  // An attempt, the percent and the result of an upgrade, on the GUI thread.
  void onAttempt(const QString& mac);
  void onPercent(const QString& mac, int percent);
  void onResult(const QString& mac, int status);
  bool ownsRow(const QString& mac) const;
  // The language key of an upgrade's final status on its row.
  static const char* resultKey(int status);
  // While an upgrade runs the window may not close: true, with a box that says so and closes
  // itself once the last upgrade has ended; false when nothing runs.
  bool refuseClose();
  bool showsCloseRefusal() const { return !closeRefusal_.isNull(); }

 private:
  void leaveBusy();
  // Whether the ticked devices the host knows share one type (by series); the first one's type
  // code. True when none is ticked (code kUnknown).
  bool checkedDevicesType(DeviceTypeCode& code) const;

  BatchHost::Pointer host_;
  DeviceUpgradePage& page_;
  int type_ = 0;
  QSet<QString> macs_;  // by macKey: the devices this batch queued
  BusyState::Token token_ = BusyState::kNoToken;
  QPointer<QDialog> closeRefusal_;
};
