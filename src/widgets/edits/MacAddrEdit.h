#pragma once

#include "widgets/edits/AddrPartsEdit.h"
#include "widgets/edits/MyMacPartLineEdit.h"

// The MAC address editor: six bytes, colons painted between them.
class MacAddrEdit : public AddrPartsEdit {
  Q_OBJECT

 public:
  explicit MacAddrEdit(QWidget* parent = nullptr);

  // The byte 0 to 5; null for any other index.
  MyMacPartLineEdit* part(int index) const;

 protected:
  qreal separatorBaseline(int height) const override;
  // Upper-case digits; text() keeps the case as typed.
  QString normalizedPart(const QString& part) const override;
};
