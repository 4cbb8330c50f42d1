#include "pages/time/DateTimeDocument.h"

#include <QString>

#include "pages/form/ReplyLookup.h"

bool DateTimeDocument::read(CMarkupSTL& reply) {
  reply.ResetPos();
  if (!reply.FindElem("config") || !reply.IntoElem() || !reply.FindElem("time") || !reply.IntoElem() ||
      !reply.FindElem("synchronizeInfo") || !reply.IntoElem())
    return false;
  type = firstElemText(reply, "type");
  ntpServer = firstElemText(reply, "ntpServer");
  ntpSyncInterval = firstElemText(reply, "ntpSyncInterval");
  currentTime = firstElemText(reply, "currentTime");
  return true;
}

QDateTime DateTimeDocument::deviceTime() const {
  if (!currentTime) return QDateTime();
  return QDateTime::fromString(QString::fromStdString(*currentTime), QLatin1String(kTimeFormat));
}
