#pragma once

#include "widgets/edits/ZYRLineEdit.h"

// A line edit for a telephone number: up to 15 digits.
class PhoneNumLineEdit : public ZYRLineEdit {
  Q_OBJECT

 public:
  explicit PhoneNumLineEdit(QWidget* parent = nullptr);
  explicit PhoneNumLineEdit(const QString& text, QWidget* parent = nullptr);

 private:
  void init();
};
