#pragma once

#include "app/batches/SessionSettingBatch.h"

class DeviceDatetimeDlg;

// The date and time batch: the page's body goes to every ticked camera, activated or not.
// Called on the GUI thread.
class DatetimeConfigBatch : public SessionSettingBatch {
 public:
  static constexpr int kDatetimeKind = 7;

  DatetimeConfigBatch(SessionWorkPool& pool, DeviceDatetimeDlg& page) : SessionSettingBatch(pool), page_(page) {}

  const char* logName() const override { return "date and time"; }
  int kind() const override { return kDatetimeKind; }
  bool needsActivation() const override { return false; }

 protected:
  std::string buildBody() override;
  Command command() const override { return Command::kDateAndTime; }

 private:
  DeviceDatetimeDlg& page_;
};
