#include "app/tree/VistaTreeWidgetItem.h"

#include "app/model/DeviceColumns.h"
#include "app/model/DeviceFilter.h"

namespace dc = devicecolumns;

VistaTreeWidgetItem::VistaTreeWidgetItem(QTreeWidget* parent) : QTreeWidgetItem(parent, kRowType) {}

VistaTreeWidgetItem::VistaTreeWidgetItem(QTreeWidgetItem* parent) : QTreeWidgetItem(parent, kRowType) {}

QVariant VistaTreeWidgetItem::data(int column, int role) const {
  if (role == Qt::TextAlignmentRole) return static_cast<int>(Qt::AlignCenter);
  return QTreeWidgetItem::data(column, role);
}

void VistaTreeWidgetItem::setShown(bool shown) {
  if (markShown(shown)) setHidden(!shown);
}

bool VistaTreeWidgetItem::markShown(bool shown) {
  if (shown == shown_) return false;
  shown_ = shown;
  return true;
}

bool VistaTreeWidgetItem::isShownRow(const QTreeWidgetItem* row) {
  if (row->type() == kRowType) return static_cast<const VistaTreeWidgetItem*>(row)->isShown();
  return !row->isHidden();
}

bool VistaTreeWidgetItem::operator<(const QTreeWidgetItem& other) const {
  const QTreeWidget* tree = treeWidget();
  const int column = tree ? tree->sortColumn() : 0;
  switch (column) {
    case dc::kIp:
    case dc::kMask:
    case dc::kGateway:
      return DeviceFilter::ipValue(text(column)) < DeviceFilter::ipValue(other.text(column));
    case dc::kHttpPort:
    case dc::kDataPort:
      return text(column).toInt() < other.text(column).toInt();
    case dc::kUptime:
      return data(column, Qt::UserRole).toLongLong() < other.data(column, Qt::UserRole).toLongLong();
    default:
      return text(column) < other.text(column);
  }
}
