#include "pages/form/SetButtonStyle.h"

#include <QPushButton>

namespace {

constexpr const char* kSetButtonStyle =
    "QPushButton{font-size:16px;color:rgb(255,255,255);border-radius:5px;background:rgb(157,167,180);}"
    "QPushButton:hover{background:rgb(133,143,158);}"
    "QPushButton:pressed{background:rgb(108,121,138);}"
    "QPushButton:disabled{background:rgb(192,198,206);}";

}  // namespace

void applySetButtonStyle(QPushButton* button) {
  if (button) button->setStyleSheet(QString::fromLatin1(kSetButtonStyle));
}
