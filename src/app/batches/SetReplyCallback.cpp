#include "app/batches/SetReplyCallback.h"

#include "app/batches/BatchFrame.h"
#include "app/batches/BatchHost.h"
#include "core/threads/MainThread.h"

namespace {

constexpr int kHttpOk = 200;

}  // namespace

DeviceApiCallback setReplyCallback(BatchHost& host, const QString& mac, BatchTallyPtr tally) {
  const BatchHost::Pointer guard(host);
  return [guard, mac, tally = std::move(tally)](const std::string&, int status, const XmlDocPtr&) {
    if (tally) tally->record(BatchTally::ofHttpStatus(status));
    // The manager's worker: the row changes later, on the GUI thread.
    zyr::MainThread::instance()->doClosureTask([guard, mac, status] {
      if (BatchHost* alive = guard.get()) markSetReply(*alive, mac, status);
    });
  };
}

void markSetReply(BatchHost& host, const QString& mac, int status) {
  if (status == kHttpOk)
    host.setResultSuccess(mac, BatchFrame::setResultText(status));
  else
    host.setResultFail(mac, BatchFrame::setResultText(status));
}
