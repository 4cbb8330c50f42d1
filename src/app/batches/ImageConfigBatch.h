#pragma once

#include <QString>
#include <string>

#include "app/batches/BatchHost.h"
#include "app/batches/BatchOperation.h"

class DeviceImageConfig;

// The image batch: the image page's request, built once from what the page shows of one camera,
// goes to every eligible ticked camera of that camera's model and series; a camera of another
// model or series is told so on its row and sent nothing, since the settings it offers may differ.
// Each camera's reply marks its own row. Called on the GUI thread.
class ImageConfigBatch : public BatchOperation {
 public:
  static constexpr int kImageKind = 5;

  ImageConfigBatch(BatchHost& host, DeviceImageConfig& page) : host_(host), page_(page) {}

  int kind() const override { return kImageKind; }
  // Builds the request from the page; the page cannot build one without a camera's reply, nor
  // stand for a camera that has left the list.
  QString pageCheck() override;
  void send(const _update_Info& entry) override;
  const char* logName() const override { return "image"; }

 private:
  QString model_;
  DeviceTypeCode series_ = DeviceTypeCode::kUnknown;
  BatchHost::Pointer host_;
  DeviceImageConfig& page_;
  std::string body_;
};
