#pragma once

#include <initializer_list>

class QLabel;

// The width a column of labels needs: the largest of minimum and, for each label, margin plus the pixel width of its
// current text in its own font. The labels keep their texts and sizes; null entries are skipped. Callers list the
// labels in braces, maxLabelWidth(60, 0, {userLabel, passwordLabel}), with no null pointer to end the list; an empty
// list gives minimum.
int maxLabelWidth(int minimum, int margin, std::initializer_list<QLabel*> labels);
