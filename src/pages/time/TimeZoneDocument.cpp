#include "pages/time/TimeZoneDocument.h"

#include <QString>

#include "pages/form/ReplyLookup.h"

bool TimeZoneDocument::read(CMarkupSTL& reply) {
  reply.ResetPos();
  if (!reply.FindElem("config") || !reply.IntoElem() || !reply.FindElem("time") || !reply.IntoElem() ||
      !reply.FindElem("timezoneInfo") || !reply.IntoElem())
    return false;
  if (reply.FindElem("timeZone")) timeZone = reply.GetData();
  if (reply.FindElem("startTime")) startTime = reply.GetData();
  if (reply.FindElem("endTime")) endTime = reply.GetData();
  offSet = firstElemText(reply, "offSet");
  daylightSwitch = firstElemText(reply, "daylightSwitch");
  return true;
}

int TimeZoneDocument::daylightMode() const {
  if (!daylightSwitch) return 0;
  bool number = false;
  const int mode = QString::fromStdString(*daylightSwitch).trimmed().toInt(&number);
  return number ? mode : 0;
}
