#include "widgets/ZYRListView.h"

#include "widgets/ZYRListViewDelegate.h"

ZYRListView::ZYRListView(QWidget* parent) : QListView(parent) {
  setAlternatingRowColors(true);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setItemDelegate(new ZYRListViewDelegate(this));
}
