#include "device/http/DeviceInfoDocument.h"

std::string DeviceInfoDocument::field(CMarkupSTL& reply, const char* name) {
  reply.ResetPos();
  if (!reply.FindElem("config") || !reply.IntoElem() || !reply.FindElem("deviceInfo") || !reply.IntoElem() ||
      !reply.FindElem(name))
    return {};
  return reply.GetData();
}
