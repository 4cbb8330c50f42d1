#include "pages/image/ConfigItemReaders.h"

#include <QString>

#include "core/text/XmlRead.h"

namespace {

bool isTrue(const std::string& text) { return QString::fromStdString(text).compare("true", Qt::CaseInsensitive) == 0; }

}  // namespace

bool readStringItem(ConfigStringItem& item, CMarkupSTL& doc, const char* name) {
  std::string text;
  if (!zyr::xmlGetString(doc, text, name)) {
    item.reset();
    return false;
  }
  item.defaultValue.set(doc.GetAttrib("default"));
  item.value.set(text);
  return true;
}

bool readBoolItem(ConfigBoolItem& item, CMarkupSTL& doc, const char* name) {
  std::string text;
  if (!zyr::xmlGetString(doc, text, name)) {
    item.reset();
    return false;
  }
  item.defaultValue.set(isTrue(doc.GetAttrib("default")));
  item.value.set(isTrue(text));
  return true;
}

bool readIntItem(ConfigIntItem& item, CMarkupSTL& doc, const char* name) {
  int value = 0;
  if (!zyr::xmlGetInt(doc, value, name)) {
    item.reset();
    return false;
  }
  item.value.set(value);
  item.defaultValue.set(zyr::xmlLeadingInt(doc.GetAttrib("default")));
  item.min.set(zyr::xmlLeadingInt(doc.GetAttrib("min")));
  item.max.set(zyr::xmlLeadingInt(doc.GetAttrib("max")));
  return true;
}
