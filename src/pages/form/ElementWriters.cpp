#include "pages/form/ElementWriters.h"

#include <QAbstractButton>

#include "pages/form/SliderWithText.h"

namespace {

bool findFirst(CMarkupSTL& doc, const char* name) {
  doc.ResetMainPos();
  return doc.FindElem(name);
}

}  // namespace

bool setElemText(CMarkupSTL& doc, const char* name, const std::string& text, bool addIfMissing) {
  if (findFirst(doc, name)) return doc.SetData(text);
  if (!addIfMissing) return false;
  // After a failed search the cursor has no main position, so the element goes to the end.
  doc.ResetMainPos();
  return doc.AddElem(name, text);
}

bool setElemInt(CMarkupSTL& doc, const char* name, int value, bool addIfMissing) {
  return setElemText(doc, name, std::to_string(value), addIfMissing);
}

bool setElemSwitch(CMarkupSTL& doc, const char* name, const std::string& switchText, int level) {
  if (!findFirst(doc, name)) return false;
  doc.IntoElem();
  setElemText(doc, "switch", switchText, true);
  setElemInt(doc, "value", level, true);
  doc.OutOfElem();
  return true;
}

void setElemSlider(CMarkupSTL& doc, const char* name, const SliderWithText* slider) {
  if (!slider || !slider->isVisible() || !slider->isEnabled()) return;
  setElemInt(doc, name, slider->value(), true);
}

bool setElemCheck(CMarkupSTL& doc, const char* name, const QAbstractButton* button) {
  if (!button || !button->isVisible()) return false;
  return setElemText(doc, name, button->isChecked() ? "true" : "false", true);
}
