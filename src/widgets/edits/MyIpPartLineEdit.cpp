/*
 * Sets up an octet edit with the length 3, the octet pattern and the dot, and decides when its
 * text can take no further digit.
 */
#include "widgets/edits/MyIpPartLineEdit.h"

#include <QIntValidator>

MyIpPartLineEdit::MyIpPartLineEdit(QWidget* parent, int index)
    : AddrPartLineEdit(parent, index, 3, kOctetPattern, QChar('.')) {}

bool MyIpPartLineEdit::completesPart(const QString& text) const {
  QIntValidator octet(0, 255);
  QString copy = text;
  int pos = 0;
  // A single digit is never complete, since 2 may still become 25 or 255.
  if (octet.validate(copy, pos) != QValidator::Acceptable || text.size() <= 1) return false;
  // 26 is complete because a third digit would give at least 260; 25 is not, as 250 to 255 can
  // follow. 05 counts as 5 and waits too.
  return text.size() == 3 || (text.size() == 2 && text.toInt() > 25);
}
