/*
 * Sets up the list once; its delegate is a child and is freed with it.
 */
#include "widgets/lists/ZYRListView.h"

#include "widgets/lists/ZYRListViewDelegate.h"

ZYRListView::ZYRListView(QWidget* parent) : QListView(parent) {
  setAlternatingRowColors(true);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setItemDelegate(new ZYRListViewDelegate(this));
}
