#include "pages/osd/OsdDocument.h"

#include "pages/form/ReplyLookup.h"

bool OsdDocument::read(CMarkupSTL& reply) {
  reply.ResetPos();
  if (!reply.FindElem("config") || !reply.IntoElem() || !findFirstElem(reply, "imageOsd") || !reply.IntoElem())
    return false;
  if (findFirstElem(reply, "time") && reply.IntoElem()) {
    if (findFirstElem(reply, "switch")) timeSwitch = reply.GetData() == "true";
    dateFormat = firstElemText(reply, "dateFormat");
    reply.OutOfElem();
  }
  if (findFirstElem(reply, "channelName") && reply.IntoElem()) {
    if (findFirstElem(reply, "switch")) nameSwitch = reply.GetData() == "true";
    name = firstElemText(reply, "name");
    reply.OutOfElem();
  }
  return true;
}
