#pragma once

#include <QTreeWidgetItem>

// A row of the device tree. It orders by the tree's sort column: addresses (IPv4, mask, gateway)
// as numbers, ports as numbers, the uptime by the number it keeps, everything else as text.
// Every cell is centred; the row answers that itself, so a new row stores no alignment per cell.
// It also keeps whether the filters show it, which the view would otherwise have to look up by the
// row's index on every question.
class VistaTreeWidgetItem : public QTreeWidgetItem {
 public:
  static constexpr int kRowType = QTreeWidgetItem::UserType;

  explicit VistaTreeWidgetItem(QTreeWidget* parent = nullptr);
  explicit VistaTreeWidgetItem(QTreeWidgetItem* parent);

  bool operator<(const QTreeWidgetItem& other) const override;
  QVariant data(int column, int role) const override;

  // Shows or hides the row in its tree; nothing when it already is so.
  void setShown(bool shown);
  // Only records it, for a caller that hides the row through the view by its known index; whether
  // it changed.
  bool markShown(bool shown);
  bool isShown() const { return shown_; }
  // For any row of a tree: whether it is shown.
  static bool isShownRow(const QTreeWidgetItem* row);

 private:
  bool shown_ = true;
};
