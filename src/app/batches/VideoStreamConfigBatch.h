#pragma once

#include <QString>
#include <string>

#include "app/batches/BatchHost.h"
#include "app/batches/BatchOperation.h"

class DeviceVideoConfigPage;

// The video stream batch: the ticked cameras must share one model and major version, since the
// request is the shown camera's stream settings; it is built once and goes to every eligible
// ticked camera, and each camera's reply marks its own row. Called on the GUI thread.
class VideoStreamConfigBatch : public BatchOperation {
 public:
  static constexpr int kVideoKind = 3;

  VideoStreamConfigBatch(BatchHost& host, DeviceVideoConfigPage& page) : host_(host), page_(page) {}

  int kind() const override { return kVideoKind; }
  // The same-model rule, the page's check and the request come before the credentials.
  bool checksCredentialsFirst() const override { return false; }
  QString pageCheck() override;
  void send(const _update_Info& entry) override;
  const char* logName() const override { return "video stream"; }

  // The language key of a page check result; empty for a valid page.
  static QString checkErrorKey(int check);

 private:
  BatchHost::Pointer host_;
  DeviceVideoConfigPage& page_;
  std::string body_;
};
