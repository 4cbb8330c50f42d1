/*
 * Restricts the edit to digits by a length limit and a validator, set up by both constructors
 * through init().
 */
#include "widgets/edits/PhoneNumLineEdit.h"

#include <QRegularExpression>
#include <QRegularExpressionValidator>

PhoneNumLineEdit::PhoneNumLineEdit(QWidget* parent) : ZYRLineEdit(parent) { init(); }

PhoneNumLineEdit::PhoneNumLineEdit(const QString& text, QWidget* parent) : ZYRLineEdit(text, parent) { init(); }

void PhoneNumLineEdit::init() {
  // A longer text given to the constructor is already in place here and is cut to 15 characters.
  setMaxLength(15);
  // The validator matches the whole text, so the pattern needs no leading anchor. Empty text is
  // intermediate: the edit can be cleared, but has no acceptable input then.
  setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]+$")), this));
}
