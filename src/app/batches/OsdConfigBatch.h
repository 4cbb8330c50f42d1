#pragma once

#include "app/batches/SessionSettingBatch.h"

class DeviceOsdDlg;

// The on-screen text batch: once the page's name check has passed, the page's body goes to
// every eligible ticked camera.
// Called on the GUI thread.
class OsdConfigBatch : public SessionSettingBatch {
 public:
  static constexpr int kOsdKind = 8;

  OsdConfigBatch(SessionWorkPool& pool, DeviceOsdDlg& page) : SessionSettingBatch(pool), page_(page) {}

  const char* logName() const override { return "on-screen text"; }
  int kind() const override { return kOsdKind; }
  // The name to show may not be empty.
  QString pageCheck() override;

 protected:
  std::string buildBody() override;
  Command command() const override { return Command::kImageOsdConfig; }

 private:
  DeviceOsdDlg& page_;
};
