#include "core/text/XmlRead.h"

#include <climits>
#include <cstdlib>

namespace zyr {

namespace {

bool findFromStart(CMarkupSTL& doc, const char* name) {
  if (!name) return false;
  doc.ResetMainPos();
  return doc.FindElem(name);
}

template <typename T, typename Convert>
bool readList(CMarkupSTL& doc, std::vector<T>& out, const char* name, const char* childName, Convert convert) {
  if (!childName || !findFromStart(doc, name)) return false;
  out.clear();
  doc.IntoElem();
  while (doc.FindElem(childName)) out.push_back(convert(doc.GetData()));
  doc.OutOfElem();
  return true;
}

}  // namespace

int xmlLeadingInt(const std::string& text) {
  const long value = std::strtol(text.c_str(), nullptr, 10);
  return value > INT_MAX ? INT_MAX : value < INT_MIN ? INT_MIN : static_cast<int>(value);
}

bool xmlGetString(CMarkupSTL& doc, std::string& out, const char* name) {
  if (!findFromStart(doc, name)) return false;
  out = doc.GetData();
  return true;
}

bool xmlGetInt(CMarkupSTL& doc, int& out, const char* name) {
  if (!findFromStart(doc, name)) return false;
  out = xmlLeadingInt(doc.GetData());
  return true;
}

bool xmlGetStringList(CMarkupSTL& doc, std::vector<std::string>& out, const char* name, const char* childName) {
  return readList(doc, out, name, childName, [](const std::string& s) { return s; });
}

bool xmlGetIntList(CMarkupSTL& doc, std::vector<int>& out, const char* name, const char* childName) {
  return readList(doc, out, name, childName, xmlLeadingInt);
}

}  // namespace zyr
