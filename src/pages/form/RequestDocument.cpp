#include "pages/form/RequestDocument.h"

#include "device/http/DeviceApi.h"

CMarkupSTL newRequestDocument(const char* version) {
  CMarkupSTL doc;
  doc.SetDoc(DeviceApi::xmlHeader);
  doc.AddElem("config");
  doc.SetAttrib("version", version);
  doc.SetAttrib("xmlns", DeviceApi::xmlNamespace());
  doc.IntoElem();
  return doc;
}

void addTypedElem(CMarkupSTL& doc, const char* name, const std::string& text, ElemAttributes attributes, bool cdata) {
  doc.AddElem(name, text, cdata ? CMarkupSTL::MNF_WITHCDATA : 0);
  for (const auto& [attribute, value] : attributes) doc.SetAttrib(attribute, value);
}

void addEnumList(CMarkupSTL& doc, const char* name, std::initializer_list<const char*> values) {
  doc.AddElem(name);
  doc.IntoElem();
  for (const char* value : values) doc.AddElem("enum", value);
  doc.OutOfElem();
}
