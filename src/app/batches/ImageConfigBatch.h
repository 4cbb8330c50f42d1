#pragma once

#include <QString>
#include <string>

#include "app/batches/BatchHost.h"
#include "app/batches/BatchOperation.h"

class DeviceImageConfig;

// The image batch: the image page's request, built once, goes to every eligible ticked camera
// of any model, and each camera's reply marks its own row. Called on the GUI thread.
class ImageConfigBatch : public BatchOperation {
 public:
  static constexpr int kImageKind = 5;

  ImageConfigBatch(BatchHost& host, DeviceImageConfig& page) : host_(host), page_(page) {}

  int kind() const override { return kImageKind; }
  // Builds the request from the page; the page cannot build one without a camera's reply.
  QString pageCheck() override;
  void send(const _update_Info& entry) override;

 private:
  BatchHost::Pointer host_;
  DeviceImageConfig& page_;
  std::string body_;
};
