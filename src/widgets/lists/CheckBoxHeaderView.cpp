/*
 * Places a widget in chosen header sections and keeps the section titles clear of it.
 * setSectionWidget() records the widget and its alignment; sectionWidgetGeometry() derives its
 * place, and sectionTitleRect() derives from that the room left for the title. Resizing and
 * showing the header move the widgets again, while showing or hiding a widget only repaints, since
 * the title's room depends on it.
 */
#include "widgets/lists/CheckBoxHeaderView.h"

#include <QEvent>
#include <QPainter>
#include <QStyleOptionHeaderV2>

CheckBoxHeaderView::CheckBoxHeaderView(Qt::Orientation orientation, QTreeWidget* tree, QWidget* parent)
    : QHeaderView(orientation, parent), tree_(tree) {
  setStretchLastSection(true);
  setDefaultAlignment(Qt::AlignCenter);
  setTextElideMode(Qt::ElideRight);
  setMinimumSectionSize(kMinimumSectionSize);
  // The slot takes only the first argument of the signal, the logical index of the section.
  connect(this, &QHeaderView::sectionResized, this, &CheckBoxHeaderView::handleSectionResized);
  setSectionsMovable(false);
}

void CheckBoxHeaderView::setSectionWidget(int section, QWidget* widget, int alignment) {
  // The sections must exist already: without a model count() is 0 and every call is refused. The
  // first widget given to a section stays.
  if (!widget || section < 0 || section >= count() || sectionWidgets_.contains(section)) return;
  widget->hide();
  // The title makes room for the widget only while it is shown.
  widget->installEventFilter(this);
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
      // A section at 100 of size 80 with a widget 16 wide gives 163, so the widget covers 163 to
      // 178 and the last column stays free.
      left = position + size - widgetSize.width() - 1;
      break;
  }
  return QRect(QPoint(left, (height() - widgetSize.height()) / 2), widgetSize);
}

// Returns the whole section unless the centred title would come too close to the widget, so short
// titles stay centred. In a section from 100 to 179, a title 60 wide spans about 109 to 169 and
// meets a widget starting at 163, so its room ends before the widget.
QRect CheckBoxHeaderView::sectionTitleRect(int section) const {
  const QRect whole(sectionViewportPosition(section), 0, sectionSize(section), height());
  const QWidget* widget = sectionWidgets_.value(section);
  const int alignment = sectionAlignments_.value(section, kAlignRight);
  // A centred widget takes no room from the title, even when shown.
  if (!widget || widget->isHidden() || alignment == kAlignCenter) return whole;
  const QRect widgetRect = sectionWidgetGeometry(section, widget->size());
  const int titleWidth =
      fontMetrics().horizontalAdvance(model() ? model()->headerData(section, orientation()).toString() : QString());
  const int centredLeft = whole.center().x() - titleWidth / 2;
  const int centredRight = centredLeft + titleWidth;
  QRect title = whole;
  if (alignment == kAlignLeft) {
    if (centredLeft <= widgetRect.right() + kTitleGap) title.setLeft(widgetRect.right() + 1 + kTitleGap);
  } else if (centredRight >= widgetRect.left() - kTitleGap) {
    title.setRight(widgetRect.left() - 1 - kTitleGap);
  }
  return title;
}

void CheckBoxHeaderView::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const {
  // The room is computed in viewport coordinates and shifted to wherever the painter was told to
  // draw the section.
  const QRect title = sectionTitleRect(logicalIndex).translated(rect.x() - sectionViewportPosition(logicalIndex), 0);
  // An equal width means the title has the full section, and the standard painting will do.
  if (!rect.isValid() || title.width() == rect.width()) {
    QHeaderView::paintSection(painter, rect, logicalIndex);
    return;
  }
  // The section's own look (background, borders) over the whole section; the title in its room.
  QStyleOptionHeaderV2 option;
  initStyleOption(&option);
  initStyleOptionForIndex(&option, logicalIndex);
  option.rect = rect;
  painter->save();
  style()->drawControl(QStyle::CE_HeaderSection, &option, painter, this);
  // Set before the label is measured, so that the elision below uses the reduced room.
  option.rect = title;
  // A title wider than its room ends in an ellipsis, as the header's own titles do, instead of running off its start.
  const int room = style()->subElementRect(QStyle::SE_HeaderLabel, &option, this).width();
  option.text = option.fontMetrics.elidedText(option.text, textElideMode(), room);
  style()->drawControl(QStyle::CE_HeaderLabel, &option, painter, this);
  painter->restore();
}

void CheckBoxHeaderView::placeSectionWidget(int section) {
  QWidget* widget = sectionWidgets_.value(section);
  // Only the position changes; the widget keeps its size.
  if (widget) widget->setGeometry(sectionWidgetGeometry(section, widget->size()));
}

void CheckBoxHeaderView::updateSectionWidgets() {
  for (auto it = sectionWidgets_.cbegin(); it != sectionWidgets_.cend(); ++it) placeSectionWidget(it.key());
}

bool CheckBoxHeaderView::eventFilter(QObject* watched, QEvent* event) {
  // update() merely schedules the painting, so the title's room is worked out after the widget's
  // visibility has changed.
  if (event->type() == QEvent::Show || event->type() == QEvent::Hide) viewport()->update();
  return QHeaderView::eventFilter(watched, event);
}

void CheckBoxHeaderView::showEvent(QShowEvent* event) {
  // Brings the widgets to the current section positions before the header appears.
  updateSectionWidgets();
  QHeaderView::showEvent(event);
}

void CheckBoxHeaderView::handleSectionResized(int resized) {
  // Only the resized section and those after it move.
  for (int v = visualIndex(resized); v >= 0 && v < count(); ++v) placeSectionWidget(logicalIndex(v));
}
