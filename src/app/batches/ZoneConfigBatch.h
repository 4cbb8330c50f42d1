#pragma once

#include "app/batches/SessionSettingBatch.h"

class DeviceZoneDlg;

// The time-zone batch: the zone page's body goes to every eligible ticked camera.
// Called on the GUI thread.
class ZoneConfigBatch : public SessionSettingBatch {
 public:
  static constexpr int kZoneKind = 6;

  ZoneConfigBatch(SessionWorkPool& pool, DeviceZoneDlg& page) : SessionSettingBatch(pool), page_(page) {}

  const char* logName() const override { return "time zone"; }
  int kind() const override { return kZoneKind; }

 protected:
  std::string buildBody() override;
  Command command() const override { return Command::kDateAndTime; }

 private:
  DeviceZoneDlg& page_;
};
