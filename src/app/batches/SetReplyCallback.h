#pragma once

#include <QString>

#include "app/batches/BatchTally.h"
#include "device/manager/DeviceManager.h"

class BatchHost;

// The device manager's callback for a settings request of a batch: the reply's status marks the
// device's row on the GUI thread, while the host lives, and counts in the batch's tally (when it
// has one). Made on the GUI thread; the callback runs on the manager's worker.
DeviceApiCallback setReplyCallback(BatchHost& host, const QString& mac, BatchTallyPtr tally);

// The row of a settings request's reply: success for HTTP 200, else the status's failure text.
// GUI thread.
void markSetReply(BatchHost& host, const QString& mac, int status);
