#pragma once

#include "core/text/CMarkupSTL.h"
#include "pages/image/ConfigIntItem.h"
#include "pages/image/ConfigItem.h"

// Reading one setting from the first element of the name on the document's current level,
// wherever the cursor stood. Found: the element's text is the value and the attribute "default"
// the default (absent attribute: empty, still present). Not found: the item is reset. The
// result says whether the element was found.
bool readStringItem(ConfigStringItem& item, CMarkupSTL& doc, const char* name);
// Each part is true exactly when its text is "true" in any letter case.
bool readBoolItem(ConfigBoolItem& item, CMarkupSTL& doc, const char* name);
// Also "min" and "max"; every part by its leading decimal digits (none: 0), all present.
bool readIntItem(ConfigIntItem& item, CMarkupSTL& doc, const char* name);
