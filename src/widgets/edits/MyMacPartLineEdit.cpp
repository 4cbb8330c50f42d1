/*
 * Sets up a byte edit with the length 2 and the colon, using one pattern both for the base class
 * and for deciding completeness.
 */
#include "widgets/edits/MyMacPartLineEdit.h"

#include <QRegularExpression>

MyMacPartLineEdit::MyMacPartLineEdit(QWidget* parent, int index)
    : AddrPartLineEdit(parent, index, 2, kBytePattern, QChar(':')) {}

bool MyMacPartLineEdit::completesPart(const QString& text) const {
  // Compiled at the first call and then shared by all parts.
  static const QRegularExpression byte(kBytePattern);
  return byte.match(text).hasMatch();
}
