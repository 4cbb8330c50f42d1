#pragma once

#include <string>

#include "app/batches/BatchOperation.h"

class SessionWorkPool;

// A setting that travels over the framed protocol through the session manager: the page builds
// a request body for each device, and the call that sends it runs on the window's bounded pool;
// the manager's result notification marks the row. Called on the GUI thread.
class SessionSettingBatch : public BatchOperation {
 public:
  enum class Command { kDateAndTime, kImageOsdConfig };

  explicit SessionSettingBatch(SessionWorkPool& pool) : pool_(pool) {}

  void send(const _update_Info& entry) override;

 protected:
  // The page's body for one device, built anew for each.
  virtual std::string buildBody() = 0;
  virtual Command command() const = 0;

 private:
  SessionWorkPool& pool_;
};
