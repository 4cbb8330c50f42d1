#pragma once

#include <string>

#include "core/text/CMarkupSTL.h"

class QAbstractButton;
class SliderWithText;

// Writing a page's values into a request document. Each writer works on the document's current
// level and finds the first element of the name there, wherever the cursor stood, so the order
// of the device's elements does not matter. An added element is appended at the end of the
// level as plain, escaped text. GUI thread (they read widgets).

// The element gets the text; a missing one is appended when addIfMissing is set. True when
// the element was written or added.
bool setElemText(CMarkupSTL& doc, const char* name, const std::string& text, bool addIfMissing);
bool setElemInt(CMarkupSTL& doc, const char* name, int value, bool addIfMissing);
// A compound "<name><switch/><value/></name>": only when the element exists, its "switch" and
// "value" are written (added inside it when missing). True when the element was found.
bool setElemSwitch(CMarkupSTL& doc, const char* name, const std::string& switchText, int level);
// The slider's value, only when the slider is visible and enabled (added when missing).
void setElemSlider(CMarkupSTL& doc, const char* name, const SliderWithText* slider);
// "true" or "false", only when the button is visible, enabled or not (added when missing).
// False when the button is not visible.
bool setElemCheck(CMarkupSTL& doc, const char* name, const QAbstractButton* button);
