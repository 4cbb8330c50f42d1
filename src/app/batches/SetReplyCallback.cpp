#include "app/batches/SetReplyCallback.h"

#include <QPointer>

#include "app/Movanta.h"
#include "core/threads/MainThread.h"

DeviceApiCallback setReplyCallback(Movanta& window, const QString& mac, SetReplyHandler handler) {
  const QPointer<Movanta> guard(&window);
  return [guard, mac, handler](const std::string&, int status, const XmlDocPtr&) {
    // The manager's worker: the row changes later, on the GUI thread.
    zyr::MainThread::instance()->doClosureTask([guard, mac, status, handler] {
      if (Movanta* alive = guard.data()) (alive->*handler)(mac, status);
    });
  };
}
