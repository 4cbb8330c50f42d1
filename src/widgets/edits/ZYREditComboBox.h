#pragma once

#include "widgets/edits/ZYRComboBox.h"

// An editable kit combo box whose edit lets the combo box's own background show through.
class ZYREditComboBox : public ZYRComboBox {
  Q_OBJECT

 public:
  explicit ZYREditComboBox(QWidget* parent = nullptr);
};
