#pragma once

#include <QString>

#include "device/manager/DeviceManager.h"

class BatchHost;

// The device manager's callback for a settings request of a batch: the reply's status marks the
// device's row on the GUI thread, while the host lives. Made on the GUI thread; the callback runs
// on the manager's worker.
DeviceApiCallback setReplyCallback(BatchHost& host, const QString& mac);

// The row of a settings request's reply: success for HTTP 200, else the status's failure text.
// GUI thread.
void markSetReply(BatchHost& host, const QString& mac, int status);
