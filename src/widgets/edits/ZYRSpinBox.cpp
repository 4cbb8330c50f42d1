/*
 * Locks the inner line edit rather than the spin box, whose own read-only mode would stop the
 * stepping as well.
 */
#include "widgets/edits/ZYRSpinBox.h"

#include <QLineEdit>

ZYRSpinBox::ZYRSpinBox(QWidget* parent) : QSpinBox(parent) {
  setContextMenuPolicy(Qt::NoContextMenu);
  lineEdit()->setReadOnly(true);
}
