#pragma once

#include <optional>
#include <string>

#include "core/text/CMarkupSTL.h"

// The first element of the name on the cursor's level, wherever the cursor stood, so that the
// order of a device's elements does not matter. Any thread (it touches only the document).
inline bool findFirstElem(CMarkupSTL& doc, const char* name) {
  doc.ResetMainPos();
  return doc.FindElem(name);
}

// That first element's text; nothing when the level has no element of the name.
inline std::optional<std::string> firstElemText(CMarkupSTL& doc, const char* name) {
  if (!findFirstElem(doc, name)) return std::nullopt;
  return doc.GetData();
}
