#pragma once

#include "widgets/edits/AddrPartsEdit.h"
#include "widgets/edits/MyIpPartLineEdit.h"

// The IPv4 address editor: four octets, dots painted between them.
class IpAddrEdit : public AddrPartsEdit {
  Q_OBJECT

 public:
  explicit IpAddrEdit(QWidget* parent = nullptr);

  // The octet 0 to 3; null for any other index.
  MyIpPartLineEdit* part(int index) const;

 protected:
  qreal separatorBaseline(int height) const override;
  // Without leading zeros, which some address parsers read as octal.
  QString normalizedPart(const QString& part) const override;
};
