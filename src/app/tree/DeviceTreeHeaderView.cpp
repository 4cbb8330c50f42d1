#include "app/tree/DeviceTreeHeaderView.h"

#include <QActionGroup>
#include <QContextMenuEvent>
#include <QCursor>
#include <QMenu>
#include <QMouseEvent>
#include <QTreeWidget>

#include "app/Movanta.h"
#include "app/model/DeviceColumns.h"

namespace {
constexpr int kSectionHeight = 32;
}

DeviceTreeHeaderView::DeviceTreeHeaderView(Qt::Orientation orientation, QTreeWidget* tree, QWidget* parent,
                                           const std::map<int, bool>& visible)
    : CheckBoxHeaderView(orientation, tree, parent), sortTree_(tree) {
  columnMenu_ = new QMenu(this);
  auto* group = new QActionGroup(this);
  group->setExclusive(false);
  for (int column = 1; column < devicecolumns::kCount; ++column) {
    QAction* action = columnMenu_->addAction(Movanta::columnTitle(column));
    action->setCheckable(true);
    const auto it = visible.find(column);
    action->setChecked(it != visible.end() && it->second);
    action->setData(column);
    group->addAction(action);
    columnActions_.insert(column, action);
  }
  connect(columnMenu_, &QMenu::triggered, this, &DeviceTreeHeaderView::slot_columnMenuTriggered);
  connect(this, &QHeaderView::sectionMoved, this, &DeviceTreeHeaderView::slot_sectionMoved);
}

void DeviceTreeHeaderView::slot_columnMenuTriggered(QAction* action) {
  const int column = columnActions_.key(action, -1);
  if (column < 0) return;
  int checked = 0;
  for (QAction* each : std::as_const(columnActions_)) checked += each->isChecked();
  if (checked > 0) {
    setSectionHidden(column, !action->isChecked());
  } else {
    // The last shown column of the menu stays.
    action->setChecked(true);
  }
  emit sig_columnVisibleChanged(column, action->isChecked());
}

void DeviceTreeHeaderView::sortOnPress(int column) {
  if (!sortTree_) return;
  const int order = sortOrders_.value(column, 0);
  sortedColumn_ = column;
  sortedOrder_ = order == 0 ? Qt::DescendingOrder : Qt::AscendingOrder;
  sortTree_->sortItems(column, sortedOrder_);
  sortOrders_[column] = order == 0 ? 1 : 0;
}

void DeviceTreeHeaderView::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) {
    const int visual = visualIndexAt(event->position().toPoint().x());
    // A press near a section edge starts a resize, not a sort.
    const bool onEdge = cursor().shape() == Qt::SplitHCursor;
    if (visual > 0 && !onEdge) sortOnPress(logicalIndex(visual));
  }
  CheckBoxHeaderView::mousePressEvent(event);
}

void DeviceTreeHeaderView::mouseReleaseEvent(QMouseEvent* event) {
  CheckBoxHeaderView::mouseReleaseEvent(event);
  setSectionsClickable(false);
}

void DeviceTreeHeaderView::mouseMoveEvent(QMouseEvent* event) {
  CheckBoxHeaderView::mouseMoveEvent(event);
  const int column = logicalIndexAt(event->position().toPoint());
  for (auto it = sectionWidgets_.cbegin(); it != sectionWidgets_.cend(); ++it) {
    if (it.value()) it.value()->setVisible(it.key() == column);
  }
}

void DeviceTreeHeaderView::leaveEvent(QEvent* event) {
  CheckBoxHeaderView::leaveEvent(event);
  if (filterMenuOpen_) return;
  for (const QPointer<QWidget>& widget : std::as_const(sectionWidgets_)) {
    if (widget) widget->hide();
  }
}

void DeviceTreeHeaderView::contextMenuEvent(QContextMenuEvent* event) {
  CheckBoxHeaderView::contextMenuEvent(event);
  columnMenu_->exec(event->globalPos());
}

void DeviceTreeHeaderView::slot_show(int index) {
  const int column = logicalIndex(index);
  if (QWidget* widget = sectionWidgets_.value(column)) widget->show();
  filterMenuOpen_ = true;
}

void DeviceTreeHeaderView::slot_hide(int index) {
  const int column = logicalIndex(index);
  const QRect section(sectionViewportPosition(column), 0, sectionSize(column), kSectionHeight);
  if (!section.contains(mapFromGlobal(QCursor::pos()))) {
    if (QWidget* widget = sectionWidgets_.value(column)) widget->hide();
  }
  filterMenuOpen_ = false;
}

void DeviceTreeHeaderView::slot_sectionMoved(int, int, int) { updateSectionWidgets(); }

bool DeviceTreeHeaderView::lastSort(int& column, Qt::SortOrder& order) const {
  if (sortedColumn_ < 0) return false;
  column = sortedColumn_;
  order = sortedOrder_;
  return true;
}
