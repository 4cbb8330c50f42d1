#pragma once

#include "widgets/edits/AddrPartLineEdit.h"

// One octet of an IpAddrEdit: 0 to 255 in at most three ASCII digits, leading zeros allowed.
class MyIpPartLineEdit : public AddrPartLineEdit {
  Q_OBJECT

 public:
  // [0-9] rather than \d: a digit of another script is not an octet digit.
  static constexpr const char* kOctetPattern = "^(2[0-4][0-9]|25[0-5]|[01]?[0-9][0-9]?)$";

  MyIpPartLineEdit(QWidget* parent, int index);

  // Three digits, or two that no third digit can follow (26 to 99).
  bool completesPart(const QString& text) const override;
};
