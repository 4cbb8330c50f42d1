#include "pages/form/LabelWidth.h"

#include <QLabel>

int labelTextWidth(QLabel* label) { return maxLabelWidth(0, 0, {label}); }

void setLabelColumnWidth(int width, std::initializer_list<QLabel*> labels) {
  for (QLabel* label : labels)
    if (label) label->setMinimumWidth(width);
}
