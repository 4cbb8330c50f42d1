#include "widgets/controls/ZYRProgressBar.h"

ZYRProgressBar::ZYRProgressBar(QWidget* parent) : QProgressBar(parent) {}
