#include "widgets/controls/MaxLabelWidth.h"

#include <QFontMetrics>
#include <QLabel>

int maxLabelWidth(int minimum, int margin, std::initializer_list<QLabel*> labels) {
  int widest = minimum;
  for (QLabel* label : labels) {
    if (!label) continue;
    // The font may come from a style sheet, which applies only once the label is polished.
    label->ensurePolished();
    widest = qMax(widest, margin + QFontMetrics(label->font()).horizontalAdvance(label->text()));
  }
  return widest;
}
