#pragma once

#include <QMap>

#include "widgets/lists/CheckBoxHeaderView.h"

class QAction;
class QMenu;

// The device tree's header: a menu that shows and hides columns 1 to 17 (column 0 with the check
// boxes always stays), the filter buttons shown while the cursor is over their column, and a sort
// on each press (first descending, then ascending) instead of the base class's own sorting.
class DeviceTreeHeaderView : public CheckBoxHeaderView {
  Q_OBJECT

 public:
  DeviceTreeHeaderView(Qt::Orientation orientation, QTreeWidget* tree, QWidget* parent,
                       const std::map<int, bool>& visible);

  // Sorts the tree by the column, in the other direction from the last press on it.
  void sortOnPress(int column);
  // The last sort a press made, which a refill of the tree applies again; false before any.
  bool lastSort(int& column, Qt::SortOrder& order) const;
  QMenu* columnMenu() const { return columnMenu_; }
  QAction* columnAction(int column) const { return columnActions_.value(column, nullptr); }
  bool isFilterMenuOpen() const { return filterMenuOpen_; }

 signals:
  void sig_columnVisibleChanged(int column, bool visible);

 public slots:
  // A filter menu of the column opened or closed: its button stays shown while it is open.
  void slot_hide(int index);
  void slot_show(int index);
  void slot_sectionMoved(int logicalIndex, int oldVisualIndex, int newVisualIndex);

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;

 private slots:
  void slot_columnMenuTriggered(QAction* action);

 private:
  QMenu* columnMenu_ = nullptr;
  QMap<int, QAction*> columnActions_;
  QMap<int, int> sortOrders_;  // 0: the next press sorts descending
  int sortedColumn_ = -1;      // the column of the last sort; -1: rows in arrival order
  Qt::SortOrder sortedOrder_ = Qt::DescendingOrder;
  bool filterMenuOpen_ = false;
  QTreeWidget* sortTree_ = nullptr;
};
