#pragma once

#include <initializer_list>

#include "widgets/controls/MaxLabelWidth.h"

class QLabel;

// The width of the label's whole current text in its own font; 0 for no label.
int labelTextWidth(QLabel* label);
// Gives every label of a form column the same minimum width, so that their controls line up.
void setLabelColumnWidth(int width, std::initializer_list<QLabel*> labels);
