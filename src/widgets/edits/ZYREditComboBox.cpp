/*
 * Makes the combo box editable and clears the background of its edit.
 */
#include "widgets/edits/ZYREditComboBox.h"

#include <QLineEdit>

ZYREditComboBox::ZYREditComboBox(QWidget* parent) : ZYRComboBox(parent) {
  // Must come first: lineEdit() is null until the combo box is editable.
  setEditable(true);
  QPalette palette = lineEdit()->palette();
  palette.setColor(QPalette::Base, Qt::transparent);
  lineEdit()->setPalette(palette);
}
