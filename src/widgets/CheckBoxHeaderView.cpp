#include "widgets/CheckBoxHeaderView.h"

CheckBoxHeaderView::CheckBoxHeaderView(Qt::Orientation orientation, QTreeWidget* tree, QWidget* parent)
    : QHeaderView(orientation, parent), tree_(tree) {
  setStretchLastSection(true);
  setDefaultAlignment(Qt::AlignCenter);
  setTextElideMode(Qt::ElideRight);
  setMinimumSectionSize(kMinimumSectionSize);
  connect(this, &QHeaderView::sectionResized, this, &CheckBoxHeaderView::handleSectionResized);
  setSectionsMovable(false);
}

void CheckBoxHeaderView::setSectionWidget(int section, QWidget* widget, int alignment) {
  if (!widget || section < 0 || section >= count() || sectionWidgets_.contains(section)) return;
  widget->hide();
  sectionWidgets_.insert(section, widget);
  sectionAlignments_.insert(section, alignment);
}

QRect CheckBoxHeaderView::sectionWidgetGeometry(int section, QSize widgetSize) const {
  const int position = sectionViewportPosition(section);
  const int size = sectionSize(section);
  int left = 0;
  switch (sectionAlignments_.value(section, kAlignRight)) {
    case kAlignLeft:
      left = position + kLeftInset;
      break;
    case kAlignCenter:
      left = position + (size - widgetSize.width()) / 2;
      break;
    default:
      left = position + size - widgetSize.width() - 1;
      break;
  }
  return QRect(QPoint(left, (height() - widgetSize.height()) / 2), widgetSize);
}

void CheckBoxHeaderView::placeSectionWidget(int section) {
  QWidget* widget = sectionWidgets_.value(section);
  if (widget) widget->setGeometry(sectionWidgetGeometry(section, widget->size()));
}

void CheckBoxHeaderView::updateSectionWidgets() {
  for (auto it = sectionWidgets_.cbegin(); it != sectionWidgets_.cend(); ++it) placeSectionWidget(it.key());
}

void CheckBoxHeaderView::showEvent(QShowEvent* event) {
  updateSectionWidgets();
  QHeaderView::showEvent(event);
}

void CheckBoxHeaderView::handleSectionResized(int resized) {
  // Only the resized section and those after it move.
  for (int v = visualIndex(resized); v >= 0 && v < count(); ++v) placeSectionWidget(logicalIndex(v));
}
