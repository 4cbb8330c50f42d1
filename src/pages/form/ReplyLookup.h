#pragma once

#include "core/text/CMarkupSTL.h"

// The first element of the name on the cursor's level, wherever the cursor stood, so that the
// order of a device's elements does not matter. Any thread (it touches only the document).
inline bool findFirstElem(CMarkupSTL& doc, const char* name) {
  doc.ResetMainPos();
  return doc.FindElem(name);
}
