#include "app/tree/VistaTreeWidgetItem.h"

#include "app/model/DeviceColumns.h"
#include "app/model/DeviceFilter.h"

namespace dc = devicecolumns;

VistaTreeWidgetItem::VistaTreeWidgetItem(QTreeWidget* parent) : QTreeWidgetItem(parent, kRowType) {}

VistaTreeWidgetItem::VistaTreeWidgetItem(QTreeWidgetItem* parent) : QTreeWidgetItem(parent, kRowType) {}

void VistaTreeWidgetItem::setInitialCells(Cells texts, const QString& key, qlonglong uptime) {
  texts_ = std::move(texts);
  key_ = key;
  uptime_ = uptime;
  initial_ = true;
}

QVariant VistaTreeWidgetItem::data(int column, int role) const {
  if (role == Qt::TextAlignmentRole) return static_cast<int>(Qt::AlignCenter);
  QVariant stored = QTreeWidgetItem::data(column, role);
  if (stored.isValid() || !initial_ || column < 0 || column >= dc::kCount) return stored;
  switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole: {
      const QString& text = texts_[static_cast<std::size_t>(column)];
      return text.isEmpty() ? stored : QVariant(text);
    }
    case Qt::UserRole:
      if (column == dc::kCheck) return key_;
      if (column == dc::kUptime) return uptime_;
      return stored;
    default:
      return stored;
  }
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
