#include "widgets/edits/EMailLineEdit.h"

#include <QRegularExpression>
#include <QRegularExpressionValidator>

EMailLineEdit::EMailLineEdit(QWidget* parent) : ZYRLineEdit(parent) { init(); }

EMailLineEdit::EMailLineEdit(const QString& text, QWidget* parent) : ZYRLineEdit(text, parent) { init(); }

QString EMailLineEdit::pattern() {
  // The hyphen stands last in each class: written between "." and "+" it would be a reversed range, which
  // makes the whole pattern invalid and the validator refuse every keystroke.
  return QStringLiteral("^([a-zA-Z0-9_.+-])+@([a-zA-Z0-9.-])+\\.([a-zA-Z0-9]{2,4})+$");
}

void EMailLineEdit::init() {
  setMaxLength(60);
  setValidator(new QRegularExpressionValidator(QRegularExpression(pattern()), this));
}
