#include "widgets/ZYRProgressBar.h"

ZYRProgressBar::ZYRProgressBar(QWidget* parent) : QProgressBar(parent) {}
