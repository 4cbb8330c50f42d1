#pragma once

#include <string>
#include <vector>

#include "core/text/CMarkupSTL.h"

// Reading values out of a device document. Each function looks for the first element of
// the name on the cursor's current level (whatever was read before), so sibling elements
// may be read in any order; afterwards the cursor stands on the element found. When the
// element is missing the output is left untouched and the result is false.
namespace zyr {

// A text's leading decimal integer as the readers take it (0 when there are no digits; clamped
// to the int range).
int xmlLeadingInt(const std::string& text);

bool xmlGetString(CMarkupSTL& doc, std::string& out, const char* name);
// The element's text by its leading decimal digits (0 when there are none).
bool xmlGetInt(CMarkupSTL& doc, int& out, const char* name);
// The texts of the element's children of childName, in document order (the output is emptied).
bool xmlGetStringList(CMarkupSTL& doc, std::vector<std::string>& out, const char* name, const char* childName);
bool xmlGetIntList(CMarkupSTL& doc, std::vector<int>& out, const char* name, const char* childName);

}  // namespace zyr
