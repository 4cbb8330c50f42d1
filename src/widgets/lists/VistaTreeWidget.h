#pragma once

#include <QTreeWidget>

// The device list's tree: whole-row single selection, alternating rows, no indentation, a light palette, rows
// painted by VistaDelegate. Only the left button selects or activates a row. When its header is a
// CheckBoxHeaderView, the header's section widgets follow every resize and horizontal scroll. A cell
// whose text does not fit its column shows the whole text as its tooltip.
class VistaTreeWidget : public QTreeWidget {
  Q_OBJECT

 public:
  explicit VistaTreeWidget(QWidget* parent = nullptr);

 public slots:
  void updateGeometries() override;

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;
  void drawRow(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  bool viewportEvent(QEvent* event) override;

 public:
  // The tooltip a cell shows: its own when it has one, else its whole text when the column cuts
  // it; empty when neither.
  QString cellToolTip(const QModelIndex& index) const;

 private:
  void updateHeaderWidgets();
};
