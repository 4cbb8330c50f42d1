/*
 * Clears the focus flag in a copy of the style option and leaves the drawing to the base class.
 */
#include "widgets/lists/ZYRListViewDelegate.h"

ZYRListViewDelegate::ZYRListViewDelegate(QObject* parent) : QStyledItemDelegate(parent) {}

void ZYRListViewDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  QStyleOptionViewItem withoutFocus(option);
  withoutFocus.state &= ~QStyle::State_HasFocus;
  QStyledItemDelegate::paint(painter, withoutFocus, index);
}
