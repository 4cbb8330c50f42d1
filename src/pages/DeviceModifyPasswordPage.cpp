/*
 * Gives the empty page its object name, start size and title, and connects slots by name.
 */
#include "pages/DeviceModifyPasswordPage.h"

DeviceModifyPasswordPage::DeviceModifyPasswordPage(QWidget* parent) : QWidget(parent) {
  if (objectName().isEmpty()) setObjectName(QStringLiteral("DeviceModifyPasswordPageClass"));
  resize(600, 400);
  setWindowTitle(QStringLiteral("DeviceModifyPasswordPage"));
  QMetaObject::connectSlotsByName(this);
}
