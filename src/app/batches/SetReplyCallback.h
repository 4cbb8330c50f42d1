#pragma once

#include <QString>

#include "device/manager/DeviceManager.h"

class Movanta;

// The device manager's callback for a settings request of a batch: the reply's status reaches
// the window's handler for the device's row on the GUI thread, while the window lives. Made on
// the GUI thread; the callback runs on the manager's worker.
using SetReplyHandler = void (Movanta::*)(const QString& mac, int status);
DeviceApiCallback setReplyCallback(Movanta& window, const QString& mac, SetReplyHandler handler);
