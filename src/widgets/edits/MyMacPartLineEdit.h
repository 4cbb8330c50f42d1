#pragma once

#include "widgets/edits/AddrPartLineEdit.h"

// One byte of a MacAddrEdit: two hexadecimal digits of either case.
class MyMacPartLineEdit : public AddrPartLineEdit {
  Q_OBJECT

 public:
  static constexpr const char* kBytePattern = "^([0-9a-fA-F]){2}$";

  MyMacPartLineEdit(QWidget* parent, int index);

  // Any two hexadecimal digits.
  bool completesPart(const QString& text) const override;
};
