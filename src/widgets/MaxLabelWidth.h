#pragma once

#include <initializer_list>

class QLabel;

// The width a column of labels needs: the largest of minimum and, for each label, margin plus the pixel width of its
// current text in its own font. The labels keep their texts and sizes; null entries are skipped.
int maxLabelWidth(int minimum, int margin, std::initializer_list<QLabel*> labels);
