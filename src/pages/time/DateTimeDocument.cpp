#include "pages/time/DateTimeDocument.h"

#include <QString>

#include "pages/form/ReplyLookup.h"

namespace {

std::optional<std::string> firstText(CMarkupSTL& doc, const char* name) {
  if (!findFirstElem(doc, name)) return std::nullopt;
  return doc.GetData();
}

}  // namespace

bool DateTimeDocument::read(CMarkupSTL& reply) {
  reply.ResetPos();
  if (!reply.FindElem("config") || !reply.IntoElem() || !reply.FindElem("time") || !reply.IntoElem() ||
      !reply.FindElem("synchronizeInfo") || !reply.IntoElem())
    return false;
  type = firstText(reply, "type");
  ntpServer = firstText(reply, "ntpServer");
  ntpSyncInterval = firstText(reply, "ntpSyncInterval");
  currentTime = firstText(reply, "currentTime");
  return true;
}

QDateTime DateTimeDocument::deviceTime() const {
  if (!currentTime) return QDateTime();
  return QDateTime::fromString(QString::fromStdString(*currentTime), QLatin1String(kTimeFormat));
}
