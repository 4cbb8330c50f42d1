#pragma once

#include <QTreeWidgetItem>
#include <array>
#include <cstdint>

#include "app/model/DeviceColumns.h"

// A row of the device tree. It orders by the tree's sort column: addresses (IPv4, mask, gateway)
// as numbers, ports as numbers, the uptime by the number it keeps, everything else as text.
// Every cell is centred; the row answers that itself, so a new row stores no alignment per cell.
// It also keeps whether the filters show it, and the texts it was made with: a new row answers them itself
// until a cell is written, so that thousands of new rows do not store each cell one by one.
class VistaTreeWidgetItem : public QTreeWidgetItem {
 public:
  static constexpr int kRowType = QTreeWidgetItem::UserType;

  explicit VistaTreeWidgetItem(QTreeWidget* parent = nullptr);
  explicit VistaTreeWidgetItem(QTreeWidgetItem* parent);

  using Cells = std::array<QString, devicecolumns::kCount>;

  // The texts of a new row, its key (user-role data of column 0) and its uptime number (user-role
  // data of the uptime column). A value written into a cell afterwards takes its place.
  void setInitialCells(Cells texts, const QString& key, qlonglong uptime);

  bool operator<(const QTreeWidgetItem& other) const override;
  QVariant data(int column, int role) const override;

  // Whether the filters show the row (the window keeps the rows they hide out of the tree); whether
  // it changed.
  bool markShown(bool shown);
  bool isShown() const { return shown_; }
  // The order the rows arrived in, newest highest: the filters put the rows they show back in it.
  void setArrival(std::uint64_t arrival) { arrival_ = arrival; }
  std::uint64_t arrival() const { return arrival_; }
  // For any row of a tree: whether it is shown.
  static bool isShownRow(const QTreeWidgetItem* row);

 private:
  bool shown_ = true;
  std::uint64_t arrival_ = 0;
  Cells texts_;
  QString key_;
  qlonglong uptime_ = 0;
  bool initial_ = false;
};
