#pragma once

#include <QTreeWidgetItem>

// A row of the device tree. It orders by the tree's sort column: addresses (IPv4, mask, gateway)
// as numbers, ports as numbers, the uptime by the number it keeps, everything else as text.
class VistaTreeWidgetItem : public QTreeWidgetItem {
 public:
  explicit VistaTreeWidgetItem(QTreeWidget* parent = nullptr);
  explicit VistaTreeWidgetItem(QTreeWidgetItem* parent);

  bool operator<(const QTreeWidgetItem& other) const override;
};
