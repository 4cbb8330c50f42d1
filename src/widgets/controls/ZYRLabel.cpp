#include "widgets/controls/ZYRLabel.h"

ZYRLabel::ZYRLabel(QWidget* parent, Qt::WindowFlags flags) : QLabel(parent, flags) {}

ZYRLabel::ZYRLabel(const QString& text, QWidget* parent, Qt::WindowFlags flags) : QLabel(text, parent, flags) {}
