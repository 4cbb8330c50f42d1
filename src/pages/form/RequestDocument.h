#pragma once

#include <initializer_list>
#include <string>
#include <utility>

#include "core/text/CMarkupSTL.h"

// Requests the pages build from scratch: the XML declaration, then the root "config" with the
// request version and the device protocol's namespace, values typed by their "type" attribute
// and free text in CDATA sections. Any thread (they touch only the document).

using ElemAttributes = std::initializer_list<std::pair<const char*, std::string>>;

// The declaration and the root; the cursor is left inside the root.
CMarkupSTL newRequestDocument(const char* version);
// Appends name on the current level with its text, as a CDATA section when cdata is set (an
// empty text still gives an empty section), and its attributes in order.
void addTypedElem(CMarkupSTL& doc, const char* name, const std::string& text, ElemAttributes attributes,
                  bool cdata = false);
// Appends "<name><enum>value</enum>...</name>" on the current level.
void addEnumList(CMarkupSTL& doc, const char* name, std::initializer_list<const char*> values);
